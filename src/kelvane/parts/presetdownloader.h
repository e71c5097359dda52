#pragma once

#include "common/models/presetrecords.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kl::controllers {
class PollerPause;
}

namespace kl::parts {

class ReplyMailbox;
class UdpDeviceComm;

// Moves the running preset between the connected device and the host, in
// the device's words: an upload brings it from the device (host-driven,
// request id 0xFFFFFFFF, on a worker thread), a download sends it to the
// device (device-pulled, request id 0xFFFFFFFE, answered on the
// communicator's service thread). One object per operation.
class PresetDownloader : public QObject
{
    Q_OBJECT
public:
    static constexpr uint32_t MAX_PRESET_SIZE = PresetMaxSize;
    static constexpr int UPLOAD_ATTEMPTS = 10;
    static constexpr int UPLOAD_WAIT_MS = 400;
    static constexpr int DOWNLOAD_WAIT_MS = 5000;

    // The waits are those of the protocol; tests shorten them.
    explicit PresetDownloader(int uploadAttempts = UPLOAD_ATTEMPTS, int uploadWaitMs = UPLOAD_WAIT_MS,
                              int downloadWaitMs = DOWNLOAD_WAIT_MS);
    // Ends a running upload at once (with uploadError) and joins its worker.
    ~PresetDownloader() override;

    // Both pause the device-state poller while they run: the upload for as
    // long as its worker runs, the download until the device has pulled the
    // last chunk or this object goes.
    bool uploadPreset();
    bool downloadPreset(const QByteArray& preset, bool noWait);
    // True once the device has pulled the whole preset of the download.
    bool isDownloadComplete() const;
    // The uploaded bytes; read after uploadFinished.
    const QByteArray& data() const { return m_presetData; }

signals:
    void uploadStarted();
    void uploadFinished();
    void uploadError(QString msg);
    void downloadStarted();
    void downloadFinished();

private:
    void threadProcUpload();
    void runUpload();
    void onUploadResponse(const std::vector<unsigned char>& packet);
    void onRequestDownload(UdpDeviceComm& comm, const std::vector<unsigned char>& packet);

    const int m_uploadAttempts;
    const int m_uploadWaitMs;
    const int m_downloadWaitMs;
    QByteArray m_presetData;
    std::shared_ptr<std::thread> m_uploadThread;
    // The upload's replies, fed by its subscription.
    std::shared_ptr<ReplyMailbox> m_uploadMailbox;
    // Wakes downloadPreset's wait for the end of the download.
    std::condition_variable m_downloadCondition;
    mutable std::mutex m_downloadMutex;
    bool m_downloadDone = false;
    // Held from the start of a download to its end; touched by the GUI
    // thread before the subscription and by the handler after it.
    std::unique_ptr<controllers::PollerPause> m_downloadPause;
    // The communicators the transfers subscribed with: unsubscribing and
    // sending go to these, never to one that replaced them meanwhile.
    std::weak_ptr<UdpDeviceComm> m_uploadComm;
    std::weak_ptr<UdpDeviceComm> m_downloadComm;
    uint64_t m_uploadToken = 0;
    uint64_t m_downloadToken = 0;
};

}  // namespace kl::parts
