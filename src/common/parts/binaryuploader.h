#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace kl {
class ICommandSender;
}

namespace kl::parts {

class ReplyMailbox;
class UdpServer;

// Reads one block of device memory, named by its system command code, in
// chunks with request id 0xFFFFFFFF, each verified with CRC-32 (a bad one
// ends the read); blocks the calling thread until the block is complete or
// the read has failed. Listens on a receiver itself and takes only kind-5
// replies with status 0 and its own code.
class BinaryUploader : public QObject
{
    Q_OBJECT
public:
    // Listens on the receiver from here on; the receiver must be live. The
    // block may hold at most maxSize bytes (at most INT32_MAX); beyond
    // that the read fails with tooLargeMessage. With a device address,
    // datagrams from any other sender are ignored.
    BinaryUploader(uint32_t code, kl::ICommandSender* sender, const std::shared_ptr<UdpServer>& server,
                   int attempts, int timeoutMs, uint32_t maxSize = static_cast<uint32_t>(INT32_MAX),
                   const QString& tooLargeMessage = QStringLiteral("Block from device is too large"),
                   const std::string& deviceAddress = std::string());
    ~BinaryUploader() override;

    // Emits uploadFinished or uploadError on the calling thread before it
    // returns.
    bool uploadData();
    // Runs uploadData on a thread of its own; the destructor ends and
    // joins it.
    void uploadDataAsync();

    const QByteArray& data() const { return m_blockData; }
    // The offset field of the final, empty chunk.
    uint32_t receivedSize() const { return m_receivedSize; }

signals:
    void uploadFinished();
    void uploadError(QString message);

private:
    uint32_t m_code;
    kl::ICommandSender* m_sender;
    int m_attempts;
    int m_timeoutMs;
    uint32_t m_maxSize;
    QString m_tooLargeMessage;
    std::shared_ptr<ReplyMailbox> m_mailbox;
    boost::signals2::connection m_connection;
    QByteArray m_blockData;
    uint32_t m_receivedSize = 0;
    std::shared_ptr<std::thread> m_uploadThread;
};

}  // namespace kl::parts
