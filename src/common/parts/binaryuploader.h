#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <memory>
#include <thread>

namespace kl {
class ICommandSender;
}

namespace kl::parts {

class ReplyMailbox;
class UdpServer;

// Reads one block of device memory, named by its system command code, in
// chunks with request id 0xFFFFFFFF, each verified with CRC-32; blocks the
// calling thread until the block is complete or the read has failed.
class BinaryUploader : public QObject
{
    Q_OBJECT
public:
    // Consecutive replies that are refused (duplicated, malformed or at an
    // unexpected offset) after which the read fails.
    static constexpr int MAX_REFUSED_REPLIES = 16;

    // Listens on the receiver from here on; the receiver must be live.
    BinaryUploader(uint32_t code, kl::ICommandSender* sender, const std::shared_ptr<UdpServer>& server,
                   int attempts, int timeoutMs);
    ~BinaryUploader() override;

    bool uploadData();
    void uploadDataAsync();

    const QByteArray& data() const { return m_blockData; }
    // The offset field of the final, empty chunk.
    uint32_t receivedSize() const { return m_receivedSize; }

signals:
    void uploadFinished();
    void uploadError(QString message);

private:
    bool fail(const QString& message);

    uint32_t m_code;
    kl::ICommandSender* m_sender;
    int m_attempts;
    int m_timeoutMs;
    std::shared_ptr<ReplyMailbox> m_mailbox;
    boost::signals2::connection m_connection;
    QByteArray m_blockData;
    uint32_t m_receivedSize = 0;
    std::shared_ptr<std::thread> m_uploadThread;
};

}  // namespace kl::parts
