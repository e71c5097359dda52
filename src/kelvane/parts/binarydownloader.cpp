#include "kelvane/parts/binarydownloader.h"

#include "common/parts/commandsystem.h"
#include "kelvane/parts/devicepull.h"
#include "common/parts/devicereplies.h"
#include "kelvane/kernel.h"
#include "common/logging/logger.h"
#include "common/parts/packetheader.h"
#include "kelvane/parts/udpdevicecomm.h"


namespace kl::parts {

BinaryDownloader::BinaryDownloader(uint32_t code, QObject* parent) : QObject(parent), m_code(code) {}

BinaryDownloader::~BinaryDownloader()
{
    // Only this object's own subscription, on the communicator it was made
    // with (once it has ended, the id may belong to a newer transfer);
    // unsubscribing also waits for a handler call that is still running.
    if (auto comm = m_subscribedComm.lock())
        comm->unsubscribe(REQUEST_ID_DEVICE_PULL, m_subscriptionToken);
}

bool BinaryDownloader::downloadData(const QByteArray& data)
{
    std::shared_ptr<UdpDeviceComm> comm = kl::Kernel::deviceComm();
    if (!comm) {
        LOG_ERROR() << "Not connected to the device";
        return false;
    }
    emit downloadStarted();
    m_blockData = data;
    m_subscribedComm = comm;
    UdpDeviceComm* subscribed = comm.get();
    m_subscriptionToken = comm->subscribe(REQUEST_ID_DEVICE_PULL, [this, subscribed](const std::vector<unsigned char>& packet) {
        onRequestDownload(*subscribed, packet);
    });
    CommandSystem start(m_code);
    start.setRequestId(REQUEST_ID_DEVICE_PULL);
    comm->sendRequest(&start, nullptr);
    return true;
}

void BinaryDownloader::onRequestDownload(UdpDeviceComm& comm, const std::vector<unsigned char>& packet)
{
    // Runs inside the dispatch of the communicator subscribed with, which
    // is therefore alive; the answer goes to the device that asked.
    DeviceDataRequest request;
    if (!readPullRequest(packet, request))
        return;
    if (request.code != m_code) {
        LOG_ERROR() << "Invalid response on " << request.code << " received";
        return;
    }
    const uint32_t length = answerPullRequest(comm, m_code, m_blockData, request);
    emit chunkSended(static_cast<int>(length));
    if (length == 0) {
        // Within its own dispatch the subscription of the id is this one.
        comm.unsubscribe(REQUEST_ID_DEVICE_PULL);
        emit downloadFinished();
    }
}

}  // namespace kl::parts
