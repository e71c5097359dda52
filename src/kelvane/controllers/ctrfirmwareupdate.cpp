#include "kelvane/controllers/ctrfirmwareupdate.h"

#include "kelvane/parts/binarydownloader.h"
#include "common/parts/commanddatarequest.h"
#include "common/parts/commandexecutor.h"
#include "common/parts/commandsystem.h"
#include "common/parts/devicereplies.h"
#include "kelvane/kernel.h"
#include "common/logging/logger.h"
#include "common/parts/packetheader.h"
#include "kelvane/controllers/pollerpause.h"
#include "kelvane/parts/udpdevicecomm.h"

#include <QFile>

#include <chrono>

namespace kl::controllers {

namespace {
constexpr int FPGA_PREVIEW_BYTES = 200;
}

// Cleared by the destructor; a reply handler calls the owner only under the
// lock, so the destructor waits for a running call and later ones do nothing.
struct CtrFirmwareUpdate::ReplyTarget
{
    std::mutex mutex;
    CtrFirmwareUpdate* owner = nullptr;
};

CtrFirmwareUpdate::CtrFirmwareUpdate(QObject* parent)
    : QObject(parent), m_replyTarget(std::make_shared<ReplyTarget>())
{
    m_replyTarget->owner = this;
}

CtrFirmwareUpdate::~CtrFirmwareUpdate()
{
    {
        std::lock_guard<std::mutex> lock(m_replyTarget->mutex);
        m_replyTarget->owner = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_finishedMutex);
        m_stopping = true;
    }
    m_finishedCondition.notify_all();
    joinWorker();
}

void CtrFirmwareUpdate::setTiming(const Timing& value)
{
    m_timing = value;
}

bool CtrFirmwareUpdate::isDownloading() const
{
    return m_workerRunning;
}

void CtrFirmwareUpdate::doDownload(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ERROR() << "Failed to open firmware file" << path;
        return;
    }
    const QByteArray package = file.readAll();
    file.close();
    if (package.isEmpty()) {
        LOG_ERROR() << "No data in firmware file";
        return;
    }
    QString reason;
    const QVector<FirmwareImage> images = readFirmwarePackage(package, &reason);
    if (images.isEmpty()) {
        LOG_ERROR() << "No files in firmware package" << reason;
        emit downloadError(reason);
        return;
    }
    // The GUI thread never waits for a running transfer: a second download
    // is refused until the first has ended.
    if (m_workerRunning) {
        LOG_ERROR() << "Firmware downloading is already running";
        emit downloadError(tr("A firmware download is already running"));
        return;
    }
    joinWorker();
    m_workerRunning = true;
    m_worker = std::make_shared<std::thread>(&CtrFirmwareUpdate::threadProcDownload, this, images);
}

void CtrFirmwareUpdate::threadProcDownload(QVector<FirmwareImage> images)
{
    try {
        // Resumes the poller on every way out of this scope.
        PollerPause pause;
        for (const FirmwareImage& image : images) {
            bool ok = false;
            if (image.kind == FirmwareImageFpga) {
                emit fpgaDownloaded(image.data.left(FPGA_PREVIEW_BYTES));
                ok = downloadFpga(image.data);
            } else if (image.kind == FirmwareImageDsp) {
                ok = downloadArm(image.data);
            } else {
                LOG_ERROR() << "Unsupported file type:" << image.kind;
            }
            if (!ok) {
                LOG_ERROR() << "Firmware downloading failed!";
                break;
            }
        }
    } catch (const std::exception& e) {
        LOG_ERROR() << "CtrFirmwareUpdate::threadProcDownload exception" << e.what();
    } catch (...) {
        LOG_ERROR() << "CtrFirmwareUpdate::threadProcDownload unknown exception";
    }
    m_workerRunning = false;
}

bool CtrFirmwareUpdate::downloadFpga(const QByteArray& image)
{
    const bool ok = downloadImage(SYS_COMMAND_DOWNLOAD_FPGA, image);
    if (ok)
        emit fpgaDownloaded(image);
    else
        emit downloadError(tr("Failed to download FPGA binary"));
    return ok;
}

bool CtrFirmwareUpdate::downloadArm(const QByteArray& image)
{
    const bool ok = downloadImage(SYS_COMMAND_DOWNLOAD_ARM, image);
    if (!ok)
        emit downloadError(tr("Failed to download ARM binary"));
    return ok;
}

bool CtrFirmwareUpdate::downloadImage(uint32_t code, const QByteArray& image)
{
    {
        std::lock_guard<std::mutex> lock(m_finishedMutex);
        if (m_stopping)
            return false;
        m_finished = false;
    }
    kl::parts::BinaryDownloader downloader(code);
    // The three handlers run on the thread that emits (this worker for the
    // start, the communicator's thread for chunks and the end), so the
    // progress carries the counts of this image even when the GUI thread
    // lags behind, and the end of the transfer wakes this thread without
    // the GUI thread. Their signals reach the dialog queued.
    connect(&downloader, &kl::parts::BinaryDownloader::downloadStarted, this,
            &CtrFirmwareUpdate::onDownloadStarted, Qt::DirectConnection);
    connect(&downloader, &kl::parts::BinaryDownloader::downloadFinished, this,
            &CtrFirmwareUpdate::onDownloadFinished, Qt::DirectConnection);
    connect(&downloader, &kl::parts::BinaryDownloader::chunkSended, this,
            &CtrFirmwareUpdate::onDownloadChunkSended, Qt::DirectConnection);

    m_sentBytes = 0;
    m_imageSize = image.size();
    downloader.downloadData(image);
    // The end is notified from inside the communicator's dispatch; the
    // downloader's destruction takes the communicator's handler lock, so it
    // waits until that dispatch, with the downloader's last signal, is over.
    return waitDownloadFinished(m_timing.imageWaitMs);
}

bool CtrFirmwareUpdate::waitDownloadFinished(int ms)
{
    std::unique_lock<std::mutex> lock(m_finishedMutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    m_finishedCondition.wait_until(lock, deadline, [this] { return m_finished || m_stopping; });
    return m_finished && !m_stopping;
}

void CtrFirmwareUpdate::notifyDownloadFinished()
{
    // Notified under the lock: once it is released the worker may go on
    // and this object may be destroyed.
    std::lock_guard<std::mutex> lock(m_finishedMutex);
    m_finished = true;
    m_finishedCondition.notify_one();
}

void CtrFirmwareUpdate::joinWorker()
{
    if (m_worker && m_worker->joinable()) {
        m_worker->join();
        m_worker.reset();
    }
}

void CtrFirmwareUpdate::onDownloadStarted()
{
    LOG_TRACE() << "Download started...";
    emit downloadStarted();
}

void CtrFirmwareUpdate::onDownloadChunkSended(int size)
{
    m_sentBytes += size;
    LOG_TRACE() << "Download progress" << m_sentBytes << "of" << m_imageSize;
    emit downloadProgress(m_sentBytes, m_imageSize);
}

void CtrFirmwareUpdate::onDownloadFinished()
{
    LOG_TRACE() << "Download finished...";
    emit downloadFinished();
    notifyDownloadFinished();
}

void CtrFirmwareUpdate::doUpgrade()
{
    std::shared_ptr<kl::parts::UdpDeviceComm> comm = kl::Kernel::deviceComm();
    if (!comm)
        return;
    {
        kl::parts::CommandExecutor executor(CommandSystem(SYS_COMMAND_FIRMWARE_UPGRADE_FPGA), true,
                                            m_timing.upgradeWaitCount, m_timing.upgradeWaitMs);
        if (!executor.execute(comm.get(), comm->udpServer())) {
            LOG_ERROR() << "Failed to execute SYS_COMMAND_FIRMWARE_UPGRADE_FPGA";
            return;
        }
    }
    kl::parts::CommandExecutor executor(CommandSystem(SYS_COMMAND_FIRMWARE_UPGRADE), true,
                                        m_timing.upgradeWaitCount, m_timing.upgradeWaitMs);
    if (!executor.execute(comm.get(), comm->udpServer()))
        LOG_ERROR() << "Failed to execute SYS_COMMAND_FIRMWARE_UPGRADE";
}

void CtrFirmwareUpdate::eraseChip()
{
    std::shared_ptr<kl::parts::UdpDeviceComm> comm = kl::Kernel::deviceComm();
    if (!comm)
        return;
    CommandSystem command(SYS_COMMAND_CHIP_ERASE);
    comm->sendCommand(&command);
}

void CtrFirmwareUpdate::readFlash(uint32_t offset, uint32_t size)
{
    sendReadRequest(SYS_COMMAND_READ_FLASH, offset, size, &CtrFirmwareUpdate::onReadFlashReply);
}

void CtrFirmwareUpdate::readFpga(uint32_t offset, uint32_t size)
{
    sendReadRequest(SYS_COMMAND_READ_FPGA, offset, size, &CtrFirmwareUpdate::onReadFpgaReply);
}

void CtrFirmwareUpdate::sendReadRequest(uint32_t code, uint32_t offset, uint32_t size, ReadReplyHandler onReply)
{
    // Logged, as is its reply: a read that brings nothing must not pass
    // unnoticed.
    const QString memory = code == SYS_COMMAND_READ_FLASH ? QStringLiteral("flash") : QStringLiteral("FPGA");
    std::shared_ptr<kl::parts::UdpDeviceComm> comm = kl::Kernel::deviceComm();
    if (!comm) {
        LOG_WARNING() << "No device connected:" << memory << "memory not read";
        return;
    }
    LOG_INFO() << QStringLiteral("Reading %1 bytes of %2 memory from 0x%3")
                      .arg(size)
                      .arg(memory)
                      .arg(offset, 8, 16, QLatin1Char('0'));
    CommandDataRequest request(code, offset, size);
    comm->sendRequest(&request, [target = m_replyTarget, onReply](const std::vector<unsigned char>& reply) {
        std::lock_guard<std::mutex> lock(target->mutex);
        if (target->owner)
            (target->owner->*onReply)(reply);
    });
}

namespace {
// The data of a read reply, cut to what arrived. False when the reply is
// too short to hold its fixed fields.
bool readReplyData(const std::vector<unsigned char>& reply, QByteArray& data)
{
    kl::parts::DataReply head;
    if (!kl::parts::readDataReplyHead(reply, head)) {
        LOG_ERROR() << "Read reply too short, bytes:" << int(reply.size());
        return false;
    }
    if (head.available < head.size)
        LOG_WARNING() << "Read reply announces" << head.size << "bytes, holds" << int(head.available);
    data = QByteArray(reinterpret_cast<const char*>(head.data), int(head.available));
    if (data.isEmpty())
        LOG_WARNING() << "Read reply holds no data";
    else
        LOG_INFO() << "Read reply holds" << data.size() << "bytes";
    return true;
}
}  // namespace

void CtrFirmwareUpdate::onReadFlashReply(const std::vector<unsigned char>& reply)
{
    QByteArray data;
    if (readReplyData(reply, data))
        emit flashReaded(data);
}

void CtrFirmwareUpdate::onReadFpgaReply(const std::vector<unsigned char>& reply)
{
    QByteArray data;
    if (readReplyData(reply, data))
        emit fpgaReaded(data);
}

}  // namespace kl::controllers
