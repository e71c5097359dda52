/*
 * Runs the two preset transfers of one object. An upload subscribes to the chunked-read id, then a
 * worker thread drives a BlockReader that sends through the subscribed communicator and takes
 * replies from the mailbox the subscription fills. A download subscribes to the device-pull id,
 * announces the preset and answers each pull on the communicator's dispatch until a zero-length
 * answer, which wakes downloadPreset's optional wait through the mutex and condition variable.
 * Each transfer holds a PollerPause while it runs.
 */
#include "kelvane/parts/presetdownloader.h"

#include "common/logging/logger.h"
#include "common/parts/blockreader.h"
#include "common/parts/commandsystem.h"
#include "common/parts/devicereplies.h"
#include "common/parts/packetheader.h"
#include "common/parts/replymailbox.h"
#include "kelvane/controllers/pollerpause.h"
#include "kelvane/kernel.h"
#include "kelvane/parts/devicepull.h"
#include "kelvane/parts/udpdevicecomm.h"

#include <chrono>

namespace kl::parts {

PresetDownloader::PresetDownloader(int uploadAttempts, int uploadWaitMs, int downloadWaitMs)
    : m_uploadAttempts(uploadAttempts), m_uploadWaitMs(uploadWaitMs), m_downloadWaitMs(downloadWaitMs),
      m_uploadMailbox(std::make_shared<ReplyMailbox>())
{
}

// Unsubscribing first means no handler feeds the mailbox or touches m_presetData while the rest of
// the teardown runs.
PresetDownloader::~PresetDownloader()
{
    // Only this object's own subscriptions; unsubscribing also waits for a
    // handler call of this object that is still running.
    if (auto comm = m_uploadComm.lock())
        comm->unsubscribe(REQUEST_ID_CHUNKED_READ, m_uploadToken);
    if (auto comm = m_downloadComm.lock())
        comm->unsubscribe(REQUEST_ID_DEVICE_PULL, m_downloadToken);
    // A worker still waiting for a reply ends now, not after its waits.
    m_uploadMailbox->close();
    if (m_uploadThread && m_uploadThread->joinable())
        m_uploadThread->join();
    m_downloadPause.reset();
}

bool PresetDownloader::uploadPreset()
{
    if (m_uploadThread) {
        // Its worker may still be filling m_presetData: leave it alone.
        LOG_ERROR() << "An upload was already started on this object";
        return false;
    }
    // Cleared before the connection check, so a failed start leaves no earlier data behind.
    m_presetData.clear();
    std::shared_ptr<UdpDeviceComm> comm = kl::Kernel::deviceComm();
    if (!comm) {
        LOG_ERROR() << "Not connected to the device";
        return false;
    }
    emit uploadStarted();
    m_uploadComm = comm;
    // Replies left from before are dropped, and the subscription is made before the worker starts,
    // so that no reply to its first request can arrive unseen.
    m_uploadMailbox->clear();
    m_uploadToken = comm->subscribe(REQUEST_ID_CHUNKED_READ,
                                    [this](const std::vector<unsigned char>& packet) { onUploadResponse(packet); });
    // Set here and never reset, so each object runs at most one upload.
    m_uploadThread = std::make_shared<std::thread>([this] { threadProcUpload(); });
    return true;
}

void PresetDownloader::threadProcUpload()
{
    try {
        // No status or level request competes with the upload.
        const controllers::PollerPause pause;
        runUpload();
    } catch (const std::exception& e) {
        LOG_ERROR() << "PresetDownloader::threadProcUpload exception" << QString::fromLocal8Bit(e.what());
        // An exception ends the worker with the same signal as a failed read, so the GUI learns of
        // the end either way.
        emit uploadError(QStringLiteral("Upload failed"));
    } catch (...) {
        LOG_ERROR() << "PresetDownloader::threadProcUpload unknown exception";
        emit uploadError(QStringLiteral("Upload failed"));
    }
}

void PresetDownloader::runUpload()
{
    BlockReadPolicy policy;
    policy.code = SYS_COMMAND_UPLOAD_PRESET;
    policy.attempts = m_uploadAttempts;
    policy.waitPerAttempt = std::chrono::milliseconds(m_uploadWaitMs);
    // A reply whose CRC does not match is asked for again instead of ending the read.
    policy.crcError = BlockReadPolicy::CrcError::RequestAgain;
    policy.maxSize = MAX_PRESET_SIZE;
    policy.tooLarge = {QStringLiteral("Preset from device exceeds %1 bytes").arg(MAX_PRESET_SIZE),
                       QStringLiteral("Preset from device is too large")};
    policy.otherCode = BlockReadFailure{QStringLiteral("Invalid response on SYS_COMMAND_UPLOAD_PRESET received"),
                                        QStringLiteral("Invalid response on command from device")};
    policy.damagedReplyLog = QStringLiteral("Preset data reply shorter than its size field, bytes:");
    policy.unexpectedChunkLog = QStringLiteral("Unexpected preset chunk received");

    // Only through the communicator subscribed with, and only while it is
    // still the connected one.
    auto send = [this](const CommandBase& request) {
        std::shared_ptr<UdpDeviceComm> comm = m_uploadComm.lock();
        // A reconnect meanwhile makes a new communicator; this returns false rather than sending
        // to the device that replaced the subscribed one.
        if (!comm || comm != kl::Kernel::deviceComm()) {
            LOG_ERROR() << "Preset upload stopped: the device was disconnected";
            return false;
        }
        comm->sendCommand(&request);
        return true;
    };
    BlockReader reader(send, *m_uploadMailbox, policy);
    const BlockReader::Result result = reader.read(m_presetData);
    // On failure the subscription stays until the destructor removes it.
    if (!result.ok) {
        emit uploadError(result.error);
        return;
    }
    // Removed before uploadFinished, so no late reply lands in the mailbox once the data is read.
    if (auto comm = m_uploadComm.lock())
        comm->unsubscribe(REQUEST_ID_CHUNKED_READ, m_uploadToken);
    emit uploadFinished();
}

// The mailbox is the only state this handler touches; it hands the packet over to the worker
// waiting in BlockReader.
void PresetDownloader::onUploadResponse(const std::vector<unsigned char>& packet)
{
    // The communicator has already checked sender, status and request id.
    m_uploadMailbox->put(packet);
}

bool PresetDownloader::downloadPreset(const QByteArray& preset, bool noWait)
{
    std::shared_ptr<UdpDeviceComm> comm = kl::Kernel::deviceComm();
    if (!comm) {
        LOG_ERROR() << "Not connected to the device";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_downloadMutex);
        // Reset under the lock, so neither a waiter nor isDownloadComplete sees the previous
        // download's true.
        m_downloadDone = false;
    }
    emit downloadStarted();
    m_presetData = preset;
    // Taken before subscribing, so the handler that releases it cannot run before it exists.
    m_downloadPause = std::make_unique<controllers::PollerPause>();
    m_downloadComm = comm;
    UdpDeviceComm* subscribed = comm.get();
    m_downloadToken = comm->subscribe(REQUEST_ID_DEVICE_PULL, [this, subscribed](const std::vector<unsigned char>& packet) {
        onRequestDownload(*subscribed, packet);
    });
    CommandSystem start(SYS_COMMAND_DOWNLOAD_PRESET);
    start.setRequestId(REQUEST_ID_DEVICE_PULL);
    comm->sendCommand(&start);
    // Drops this call's strong reference before the wait, so waiting does not keep a replaced
    // communicator alive.
    comm.reset();
    // With noWait the caller learns of the end from downloadFinished or isDownloadComplete.
    if (noWait)
        return true;

    std::unique_lock<std::mutex> lock(m_downloadMutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_downloadWaitMs);
    // The predicate covers spurious wakeups and a notify sent before the wait began; a timeout is
    // only logged, and the call still returns true.
    if (!m_downloadCondition.wait_until(lock, deadline, [this] { return m_downloadDone; }))
        LOG_ERROR() << "Failed to wait preset downloading";
    return true;
}

bool PresetDownloader::isDownloadComplete() const
{
    std::lock_guard<std::mutex> lock(m_downloadMutex);
    return m_downloadDone;
}

void PresetDownloader::onRequestDownload(UdpDeviceComm& comm, const std::vector<unsigned char>& packet)
{
    // The handler runs inside the dispatch of the communicator it was
    // subscribed with, so that communicator is alive here; the answer goes
    // to the device that asked.
    DeviceDataRequest request;
    if (!readPullRequest(packet, request))
        return;
    if (request.code != SYS_COMMAND_DOWNLOAD_PRESET) {
        LOG_ERROR() << "Invalid response on SYS_COMMAND_DOWNLOAD_PRESET received";
        return;
    }
    const uint32_t length = answerPullRequest(comm, SYS_COMMAND_DOWNLOAD_PRESET, m_presetData, request);
    // A zero length means the device asked at or past the end, so the whole preset has been
    // pulled.
    if (length == 0) {
        // Within its own dispatch the subscription of the id is this one.
        comm.unsubscribe(REQUEST_ID_DEVICE_PULL);
        // The poller pause is released before the waiter wakes, so state polling resumes as soon
        // as the download ends.
        m_downloadPause.reset();
        {
            std::lock_guard<std::mutex> lock(m_downloadMutex);
            m_downloadDone = true;
        }
        m_downloadCondition.notify_all();
        emit downloadFinished();
    }
}

}  // namespace kl::parts
