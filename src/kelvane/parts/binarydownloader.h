#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

namespace kl::parts {

class UdpDeviceComm;

// Hands one block (a firmware image) to the device, which pulls it piece by
// piece with data requests under request id 0xFFFFFFFE; each is answered
// with the asked piece and its CRC-32 until the device asks past the end.
class BinaryDownloader : public QObject
{
    Q_OBJECT
public:
    BinaryDownloader(uint32_t code, QObject* parent = nullptr);
    ~BinaryDownloader() override;

    // Announces the block to the device and returns at once; the end is
    // reported by downloadFinished.
    bool downloadData(const QByteArray& data);

signals:
    void downloadStarted();
    void downloadFinished();
    void chunkSended(int size);

private:
    void onRequestDownload(UdpDeviceComm& comm, const std::vector<unsigned char>& packet);

    uint32_t m_code;
    QByteArray m_blockData;
    std::weak_ptr<UdpDeviceComm> m_subscribedComm;
    uint64_t m_subscriptionToken = 0;
};

}  // namespace kl::parts
