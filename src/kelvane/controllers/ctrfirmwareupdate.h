#pragma once

#include "kelvane/parts/firmwarepackage.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kl::controllers {

// The service operations on the connected device: sends the images of a
// firmware package on a worker thread (the device-state poller paused
// meanwhile), starts the upgrade, erases the flash chip and reads ranges of
// flash or FPGA memory.
class CtrFirmwareUpdate : public QObject
{
    Q_OBJECT

public:
    // How long to wait for one image's transfer, and how the upgrade
    // commands wait for their answer. Tests shorten them.
    struct Timing
    {
        int imageWaitMs = 100000;
        int upgradeWaitCount = 10;
        int upgradeWaitMs = 1000;
    };

    explicit CtrFirmwareUpdate(QObject* parent = nullptr);
    ~CtrFirmwareUpdate() override;

    void setTiming(const Timing& timing);

    // Reads the package and starts the worker that sends its images.
    void doDownload(const QString& path);
    // Sends the two upgrade commands, each waiting for its answer.
    void doUpgrade();
    void eraseChip();
    void readFlash(uint32_t offset, uint32_t size);
    void readFpga(uint32_t offset, uint32_t size);

    // True while a worker is sending images.
    bool isDownloading() const;

signals:
    void downloadStarted();
    void downloadFinished();
    void downloadProgress(int current, int total);
    void downloadError(QString msg);
    void fpgaDownloaded(QByteArray data);
    void flashReaded(QByteArray data);
    void fpgaReaded(QByteArray data);

public slots:
    void onDownloadStarted();
    void onDownloadFinished();
    void onDownloadChunkSended(int size);

private:
    void threadProcDownload(QVector<FirmwareImage> images);
    bool downloadFpga(const QByteArray& image);
    bool downloadArm(const QByteArray& image);
    bool downloadImage(uint32_t code, const QByteArray& image);
    bool waitDownloadFinished(int ms);
    void notifyDownloadFinished();
    void joinWorker();
    // Sends a memory read whose reply goes to onReply on the communicator's
    // thread, unless this object has gone by then.
    using ReadReplyHandler = void (CtrFirmwareUpdate::*)(const std::vector<unsigned char>& reply);
    void sendReadRequest(uint32_t code, uint32_t offset, uint32_t size, ReadReplyHandler onReply);
    void onReadFlashReply(const std::vector<unsigned char>& reply);
    void onReadFpgaReply(const std::vector<unsigned char>& reply);

    // What a read's reply handler reaches this object through: the reply
    // may come on the communicator's thread after the dialog has gone.
    struct ReplyTarget;
    std::shared_ptr<ReplyTarget> m_replyTarget;

    int m_sentBytes = 0;
    int m_imageSize = 0;
    std::shared_ptr<std::thread> m_worker;
    std::condition_variable m_finishedCondition;
    std::mutex m_finishedMutex;
    bool m_finished = false;
    // Set by the destructor: the worker's wait ends at once and no further
    // image is sent.
    bool m_stopping = false;
    std::atomic<bool> m_workerRunning{false};
    Timing m_timing;
};

}  // namespace kl::controllers
