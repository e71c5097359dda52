#include "kelvane/parts/presetdownloader.h"

#include "common/parts/commanddatarequest.h"
#include "common/parts/commandsystem.h"
#include "kelvane/parts/devicepull.h"
#include "common/parts/devicereplies.h"
#include "kelvane/kernel.h"
#include "common/logging/logger.h"
#include "common/parts/packetheader.h"
#include "kelvane/parts/udpdevicecomm.h"
#include "common/models/utilities.h"

#include <chrono>

namespace kl::parts {

PresetDownloader::PresetDownloader(int uploadAttempts, int uploadWaitMs, int downloadWaitMs)
    : m_uploadAttempts(uploadAttempts), m_uploadWaitMs(uploadWaitMs), m_downloadWaitMs(downloadWaitMs)
{
}

PresetDownloader::~PresetDownloader()
{
    // Only this object's own subscriptions; unsubscribing also waits for a
    // handler call of this object that is still running.
    if (auto comm = uploadComm.lock())
        comm->unsubscribe(REQUEST_ID_CHUNKED_READ, uploadToken);
    if (auto comm = downloadComm.lock())
        comm->unsubscribe(REQUEST_ID_DEVICE_PULL, downloadToken);
    if (uploadThread && uploadThread->joinable())
        uploadThread->join();
}

bool PresetDownloader::uploadPreset()
{
    if (uploadThread) {
        // Its worker may still be filling presetData: leave it alone.
        LOG_ERROR() << "An upload was already started on this object";
        return false;
    }
    presetData.clear();
    std::shared_ptr<UdpDeviceComm> comm = kl::Kernel::deviceComm();
    if (!comm) {
        LOG_ERROR() << "Not connected to the device";
        return false;
    }
    emit uploadStarted();
    uploadComm = comm;
    {
        std::lock_guard<std::mutex> lock(transferMutex);
        replyReceived = false;
        lastReply.clear();
    }
    uploadToken = comm->subscribe(REQUEST_ID_CHUNKED_READ,
                                  [this](const std::vector<unsigned char>& packet) { onUploadResponse(packet); });
    uploadThread = std::make_shared<std::thread>([this] { threadProcUpload(); });
    return true;
}

void PresetDownloader::threadProcUpload()
{
    try {
        runUpload();
    } catch (const std::exception& e) {
        LOG_ERROR() << "PresetDownloader::threadProcUpload exception" << QString::fromLocal8Bit(e.what());
        emit uploadError(QStringLiteral("Upload failed"));
    } catch (...) {
        LOG_ERROR() << "PresetDownloader::threadProcUpload unknown exception";
        emit uploadError(QStringLiteral("Upload failed"));
    }
}

void PresetDownloader::runUpload()
{
    CommandDataRequest request(SYS_COMMAND_UPLOAD_PRESET, 0, CHUNKED_READ_SIZE);
    request.setRequestId(REQUEST_ID_CHUNKED_READ);
    uint32_t lastOffset = 0xFFFFFFFF;
    bool duplicate = false;
    int attempts = m_uploadAttempts;
    int refused = 0;
    std::vector<unsigned char> reply;
    // Counts a refused reply; true when the bound is reached and the upload
    // has failed.
    auto refuse = [this, &refused] {
        if (++refused < MAX_REFUSED_REPLIES)
            return false;
        LOG_ERROR() << "Too many invalid replies from device";
        emit uploadError(QStringLiteral("Too many invalid replies from device"));
        return true;
    };

    for (;;) {
        if (!duplicate) {
            // Only through the communicator subscribed with, and only while
            // it is still the connected one.
            std::shared_ptr<UdpDeviceComm> comm = uploadComm.lock();
            if (!comm || comm != kl::Kernel::deviceComm()) {
                LOG_ERROR() << "Preset upload stopped: the device was disconnected";
                emit uploadError(QStringLiteral("Not connected to the device"));
                return;
            }
            comm->sendCommand(&request);
        }
        {
            std::unique_lock<std::mutex> lock(transferMutex);
            const auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(m_uploadWaitMs);
            if (!transferCondition.wait_until(lock, deadline, [this] { return replyReceived; })) {
                lock.unlock();
                if (--attempts <= 0) {
                    emit uploadError(QStringLiteral("No response from device"));
                    return;
                }
                continue;
            }
            reply.swap(lastReply);
            lastReply.clear();
            replyReceived = false;
        }
        attempts = m_uploadAttempts;

        DataReply chunk;
        const bool wellFormed = readDataReply(reply, chunk);
        if (wellFormed && chunk.code != SYS_COMMAND_UPLOAD_PRESET) {
            LOG_ERROR() << "Invalid response on SYS_COMMAND_UPLOAD_PRESET received";
            emit uploadError(QStringLiteral("Invalid response on command from device"));
            return;
        }
        if (!wellFormed) {
            LOG_ERROR() << "Preset data reply shorter than its size field, bytes:" << reply.size();
        } else if (chunk.size == 0) {
            if (auto comm = uploadComm.lock())
                comm->unsubscribe(REQUEST_ID_CHUNKED_READ, uploadToken);
            emit uploadFinished();
            return;
        } else if (chunk.offset == lastOffset) {
            LOG_ERROR() << "Duplicated data offset received!";
            if (refuse())
                return;
            duplicate = true;
            continue;
        } else if (chunk.offset != request.offset() || chunk.size > CHUNKED_READ_SIZE) {
            LOG_ERROR() << "Unexpected preset chunk received, offset" << chunk.offset << "size" << chunk.size
                        << "requested offset" << request.offset();
        } else if (chunk.size > MAX_PRESET_SIZE - static_cast<uint32_t>(presetData.size())) {
            LOG_ERROR() << "Preset from device exceeds" << MAX_PRESET_SIZE << "bytes";
            emit uploadError(QStringLiteral("Preset from device is too large"));
            return;
        } else {
            const uint32_t crc = crc32(chunk.data, static_cast<int>(chunk.size));
            if (crc == chunk.crc) {
                presetData.append(reinterpret_cast<const char*>(chunk.data), static_cast<int>(chunk.size));
                request.setOffset(request.offset() + chunk.size);
                lastOffset = chunk.offset;
                duplicate = false;
                refused = 0;
                continue;
            }
            LOG_ERROR() << "Invalid crc32. Should be" << chunk.crc << "But calculated" << crc;
        }
        // A refused reply: the same offset is asked for again.
        if (refuse())
            return;
        duplicate = false;
    }
}

void PresetDownloader::onUploadResponse(const std::vector<unsigned char>& packet)
{
    {
        std::lock_guard<std::mutex> lock(transferMutex);
        lastReply = packet;
        replyReceived = true;
    }
    transferCondition.notify_one();
}

bool PresetDownloader::downloadPreset(const QByteArray& preset, bool noWait)
{
    std::shared_ptr<UdpDeviceComm> comm = kl::Kernel::deviceComm();
    if (!comm) {
        LOG_ERROR() << "Not connected to the device";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(transferMutex);
        downloadDone = false;
    }
    emit downloadStarted();
    presetData = preset;
    downloadComm = comm;
    UdpDeviceComm* subscribed = comm.get();
    downloadToken = comm->subscribe(REQUEST_ID_DEVICE_PULL, [this, subscribed](const std::vector<unsigned char>& packet) {
        onRequestDownload(*subscribed, packet);
    });
    CommandSystem start(SYS_COMMAND_DOWNLOAD_PRESET);
    start.setRequestId(REQUEST_ID_DEVICE_PULL);
    comm->sendCommand(&start);
    comm.reset();
    if (noWait)
        return true;

    std::unique_lock<std::mutex> lock(transferMutex);
    const auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(m_downloadWaitMs);
    if (!transferCondition.wait_until(lock, deadline, [this] { return downloadDone; }))
        LOG_ERROR() << "Failed to wait preset downloading";
    return true;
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
    const uint32_t length = answerPullRequest(comm, SYS_COMMAND_DOWNLOAD_PRESET, presetData, request);
    if (length == 0) {
        // Within its own dispatch the subscription of the id is this one.
        comm.unsubscribe(REQUEST_ID_DEVICE_PULL);
        {
            std::lock_guard<std::mutex> lock(transferMutex);
            downloadDone = true;
        }
        transferCondition.notify_all();
        emit downloadFinished();
    }
}

}  // namespace kl::parts
