#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/controllers/ctrfirmwareupdate.h"
#include "common/parts/commandsystem.h"
#include "common/parts/packetheader.h"
#include "devsim/devicerunner.h"
#include "kelvane/parts/firmwarepackage.h"
#include "kelvane/forms/formconfig.h"
#include "kelvane/kernel.h"
#include "tests/support/devicebarrier.h"
#include "tests/support/devicetestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlook.h"
#include "tests/support/snapshot.h"
#include "kelvane/parts/udpdevicecomm.h"
#include "common/parts/udpserver.h"
#include "tests/support/testprinters.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using kl::controllers::CtrFirmwareUpdate;

namespace
{
// Re-checks the condition every 10 ms while QTest::qWait keeps Qt events flowing, so queued
// signals and replies are delivered meanwhile. It gives up with false only after more than `ms`
// have passed.
bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Deterministic bytes (i * 7 + seed) & 0xFF. With seed 1 they start 1, 8, 15, …, and seed 2 shifts
// each byte by one, so two images of the same size still differ and a swapped or truncated image
// fails the comparison.
QByteArray pattern(int size, int seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed) & 0xFF);
    return data;
}

// Converts to the byte vector that the simulated device's pulledImage returns, so the two compare
// with EXPECT_EQ.
std::vector<uint8_t> bytes(const QByteArray& data)
{
    return std::vector<uint8_t>(data.begin(), data.end());
}

// A simulated device on 127.0.0.1 connected through the kernel's
// communicator, with the kernel's poller present.
class FirmwareUpdateTest : public ::testing::Test
{
protected:
    // The device is started before its command port is read. The communicator's local UDP port is
    // handed back to the device, because replies go to that port; without it no request would be
    // answered.
    void SetUp() override
    {
        devsim::DeviceConfig config;
        config.address = "127.0.0.1";
        config.commandPort = 0;
        // The device pulls images in 1000-byte chunks, which gives the 1000-byte progress steps
        // the transfer test expects.
        config.pullChunkSize = 1000;
        device = &runner.addDevice(config);
        runner.start();
        auto comm = kl::parts::UdpDeviceComm::create("127.0.0.1", device->commandPort(), 0);
        device->setReplyPort(comm->udpServer()->localPort());
        kl::Kernel::setDeviceComm(comm, 3);
        kl::Kernel::createDeviceState();
        ASSERT_TRUE(dir.isValid());
    }
    // Releasing the kernel drops its poller and communicator, so no poll outlives the runner and
    // the device it owns.
    void TearDown() override { kl::Kernel::release(); }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // Reads the kernel poller's pause state. It is called from the test body and from a
    // downloadProgress slot during a transfer.
    static bool paused() { return kl::Kernel::deviceState()->isPaused(); }
    // Short waits, for what is meant to time out.
    static CtrFirmwareUpdate::Timing fast()
    {
        // With upgradeWaitCount 2 and upgradeWaitMs 100, an unanswered upgrade command gives up
        // after two 100 ms waits. An image whose pulls stop fails after 600 ms.
        CtrFirmwareUpdate::Timing timing;
        timing.imageWaitMs = 600;
        timing.upgradeWaitCount = 2;
        timing.upgradeWaitMs = 100;
        return timing;
    }
    // Waits that a loaded machine meets, for what should succeed; shorter
    // than the program's own only so that a failure shows sooner.
    static CtrFirmwareUpdate::Timing patient()
    {
        CtrFirmwareUpdate::Timing timing;
        timing.imageWaitMs = EXPECTED_WITHIN_MS;
        timing.upgradeWaitCount = 2;
        timing.upgradeWaitMs = REPLY_WITHIN_MS;
        return timing;
    }

    devsim::DeviceRunner runner;
    devsim::SimulatedDevice* device = nullptr;
    QTemporaryDir dir;
};
} // namespace

TEST_F(FirmwareUpdateTest, SendsEveryImageWithThePollerPaused)
{
    const QByteArray fpga = pattern(4500, 1);
    const QByteArray dsp = pattern(2000, 2);
    const QString path = writeFile("fw.zip", writeFirmwarePackage("Release 7", {{FirmwareImageFpga, fpga},
                                                                                 {FirmwareImageDsp, dsp}}));
    CtrFirmwareUpdate update;
    QSignalSpy started(&update, &CtrFirmwareUpdate::downloadStarted);
    QSignalSpy finished(&update, &CtrFirmwareUpdate::downloadFinished);
    QSignalSpy progress(&update, &CtrFirmwareUpdate::downloadProgress);
    QSignalSpy fpgaShown(&update, &CtrFirmwareUpdate::fpgaDownloaded);
    QSignalSpy errors(&update, &CtrFirmwareUpdate::downloadError);
    QList<bool> pausedDuringTransfer;
    // Samples the pause state at each progress signal; every sample must read true.
    QObject::connect(&update, &CtrFirmwareUpdate::downloadProgress, [&] { pausedDuringTransfer << paused(); });

    update.doDownload(path);
    // One downloadFinished per image, two in all; the worker's end must also be seen before the
    // pause is checked.
    ASSERT_TRUE(waitFor([&] { return !update.isDownloading() && finished.count() == 2; }));
    EXPECT_FALSE(paused());

    // The device keeps the last image once the final empty answer reaches
    // it, which may be after the host has reported the end.
    ASSERT_TRUE(waitFor([&] { return device->stats().completedPulls == 2; }));
    // The device files the FPGA image under pull code 7 and the DSP image under 6, the same codes
    // the faults below drop.
    EXPECT_EQ(device->pulledImage(7), bytes(fpga));
    EXPECT_EQ(device->pulledImage(6), bytes(dsp));
    const devsim::DeviceStats stats = device->stats();
    EXPECT_EQ(stats.badPullChunks, 0);
    EXPECT_EQ(stats.completedPulls, 2);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(started.count(), 2);

    // fpgaDownloaded comes twice: first with the image's first 200 bytes, then with the whole
    // 4500.
    ASSERT_EQ(fpgaShown.count(), 2);
    EXPECT_EQ(fpgaShown[0][0].toByteArray(), fpga.left(200));
    EXPECT_EQ(fpgaShown[1][0].toByteArray(), fpga);

    // 5 chunks of the FPGA image, its empty end, 2 of the DSP image and its end.
    QList<QPair<int, int>> steps;
    for (const auto& args : progress)
        steps << qMakePair(args[0].toInt(), args[1].toInt());
    EXPECT_EQ(steps, (QList<QPair<int, int>>{{1000, 4500}, {2000, 4500}, {3000, 4500}, {4000, 4500}, {4500, 4500},
                                             {4500, 4500}, {1000, 2000}, {2000, 2000}, {2000, 2000}}));
    EXPECT_FALSE(pausedDuringTransfer.isEmpty());
    EXPECT_FALSE(pausedDuringTransfer.contains(false));
}

// With the device silent and imageWaitMs at 60 s, the worker is still waiting when the owner is
// destroyed. The pause is checked as false right after reset, so destruction both ends the wait
// and resumes the poller before it returns.
TEST_F(FirmwareUpdateTest, TheDownloadRunsOnAWorkerThatItsOwnerStops)
{
    // A device that never pulls keeps the worker waiting for the whole
    // image time, long past the checks below.
    device->setSilent(true);
    auto update = std::make_unique<CtrFirmwareUpdate>();
    CtrFirmwareUpdate::Timing timing = fast();
    timing.imageWaitMs = 60000;
    update->setTiming(timing);
    update->doDownload(writeFile("fw.zip", writeFirmwarePackage("", {{FirmwareImageFpga, pattern(100, 1)}})));
    EXPECT_TRUE(update->isDownloading());
    EXPECT_TRUE(waitFor([] { return paused(); }));
    update.reset();  // ends the worker's wait at once
    EXPECT_FALSE(paused());
}

TEST_F(FirmwareUpdateTest, FailuresAreReportedAndThePollerResumed)
{
    LogCapture log;
    CtrFirmwareUpdate update;
    update.setTiming(fast());
    QSignalSpy errors(&update, &CtrFirmwareUpdate::downloadError);

    // File-level failures start no worker.
    update.doDownload(dir.filePath("missing.zip"));
    EXPECT_TRUE(log.contains("Failed to open firmware file " + dir.filePath("missing.zip")));
    update.doDownload(writeFile("empty.zip", QByteArray()));
    EXPECT_TRUE(log.contains("No data in firmware file"));
    update.doDownload(writeFile("bad.zip", "not a package"));
    EXPECT_TRUE(log.contains("No files in firmware package"));
    EXPECT_FALSE(update.isDownloading());

    // The LCD image is not sent, and nothing after it.
    update.doDownload(writeFile("lcd.zip", writeFirmwarePackage("", {{FirmwareImageLcd, pattern(10, 3)},
                                                                      {FirmwareImageFpga, pattern(10, 4)}})));
    ASSERT_TRUE(waitFor([&] { return !update.isDownloading(); }));
    EXPECT_TRUE(log.contains("Unsupported file type: 3"));
    EXPECT_TRUE(log.contains("Firmware downloading failed!"));
    // Behind a barrier: what the worker sent before it ended has arrived.
    EXPECT_EQ(systemCommandsIn(settleDevice(*device), 7), 0);
    EXPECT_FALSE(paused());

    // A device that stops pulling the DSP image: the FPGA image after it is not sent.
    devsim::Fault drop;
    drop.code = 6;
    drop.count = -1;
    device->addFault(drop);
    log.clear();
    update.doDownload(writeFile("dsp.zip", writeFirmwarePackage("", {{FirmwareImageDsp, pattern(3000, 5)},
                                                                      {FirmwareImageFpga, pattern(10, 6)}})));
    ASSERT_TRUE(waitFor([&] { return !update.isDownloading(); }));
    // Errors accumulate over the cases above, so only the last reported message is compared.
    ASSERT_GE(errors.count(), 2);
    EXPECT_EQ(errors.last()[0].toString(), "Failed to download ARM binary");
    EXPECT_TRUE(log.contains("Firmware downloading failed!"));
    EXPECT_EQ(systemCommandsIn(settleDevice(*device), 7), 0);
    EXPECT_FALSE(paused());

    // No device connected: the FPGA image times out.
    kl::Kernel::setDeviceComm(nullptr, -1);
    update.doDownload(writeFile("fpga.zip", writeFirmwarePackage("", {{FirmwareImageFpga, pattern(10, 7)}})));
    ASSERT_TRUE(waitFor([&] { return !update.isDownloading(); }));
    EXPECT_EQ(errors.last()[0].toString(), "Failed to download FPGA binary");
    EXPECT_FALSE(paused());
}

TEST_F(FirmwareUpdateTest, UpgradeCommandsGoInOrderAndStopAtTheFirstSilence)
{
    LogCapture log;
    CtrFirmwareUpdate update;
    update.setTiming(patient());
    // Counted behind barriers: a command sent last may still be on its way
    // when doUpgrade returns.
    settleDevice(*device);
    update.doUpgrade();
    std::vector<devsim::LoggedPacket> sent = settleDevice(*device);
    // Code 23 is the FPGA upgrade and 19 the program upgrade, each sent exactly once when both are
    // answered.
    EXPECT_EQ(systemCommandsIn(sent, 23), 1);
    EXPECT_EQ(systemCommandsIn(sent, 19), 1);
    EXPECT_FALSE(log.contains("Failed to execute"));

    // The upgrade of the program waits for the FPGA upgrade's answer.
    devsim::Fault drop;
    drop.code = 23;
    drop.count = -1;
    device->addFault(drop);
    // The fast timing keeps the dropped FPGA upgrade's failure to two 100 ms waits. Code 19 must
    // then never be sent.
    update.setTiming(fast());
    update.doUpgrade();
    sent = settleDevice(*device);
    EXPECT_EQ(systemCommandsIn(sent, 23), 1);
    EXPECT_EQ(systemCommandsIn(sent, 19), 0);
    EXPECT_TRUE(log.contains("Failed to execute SYS_COMMAND_FIRMWARE_UPGRADE_FPGA"));

    device->clearFaults();
    drop.code = 19;
    device->addFault(drop);
    log.clear();
    update.doUpgrade();
    // "Failed to execute SYS_COMMAND_FIRMWARE_UPGRADE" is also a prefix of the FPGA message. The
    // next check is what shows that this failure is the program upgrade's alone, with the FPGA
    // upgrade answered.
    EXPECT_TRUE(log.contains("Failed to execute SYS_COMMAND_FIRMWARE_UPGRADE"));
    EXPECT_FALSE(log.contains("Failed to execute SYS_COMMAND_FIRMWARE_UPGRADE_FPGA"));

    settleDevice(*device);
    update.eraseChip();
    // Code 18 is the chip erase, sent once.
    EXPECT_EQ(systemCommandsIn(settleDevice(*device), 18), 1);
}

TEST_F(FirmwareUpdateTest, ServiceDialogShowsReadsProgressAndErrors)
{
    // Block 25 holds four bytes and block 26 two. The flash read below is served from block 25.
    device->setBlock(25, {0x0A, 0xFF, 0x00, 0x5C});
    device->setBlock(26, {0x01, 0x02});
    auto dialog = std::make_unique<FormConfig>();
    dialog->firmwareUpdate()->setTiming(patient());
    QStringList warnings;
    // The warner and file asker replace the modal message box and file dialog, so the test records
    // warnings and picks files without user input.
    dialog->setWarner([&](QWidget*, const QString& text) { warnings << text; });
    QString chosen;
    int asked = 0;
    dialog->setFileAsker([&](QWidget*) {
        ++asked;
        return chosen;
    });
    auto* address = dialog->findChild<QLineEdit*>("editAddrFrom");
    auto* size = dialog->findChild<QLineEdit*>("editSize");
    auto* flashText = dialog->findChild<QPlainTextEdit*>("plainFpga");
    auto* sourceText = dialog->findChild<QPlainTextEdit*>("plainSource");
    auto* bar = dialog->findChild<QProgressBar*>("progressUpdate");
    EXPECT_EQ(dialog->windowTitle(), "Configuration");

    // The address field starts at 0xA0000.
    size->setText("2");
    QTest::mouseClick(dialog->findChild<QPushButton*>("buttonReadFlash"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return device->stats().dataRequests.size() == 1; }));
    // 0xA0000 lies past the four bytes of block 25, so this read of 2 bytes returns nothing.
    EXPECT_EQ(device->stats().dataRequests[0], std::make_pair(0xA0000u, 2u));
    // This device's flash is four bytes long: nothing came back, and the
    // dialog says so.
    ASSERT_TRUE(waitFor([&] { return !warnings.isEmpty(); }));
    EXPECT_EQ(warnings, QStringList{"The device returned no data for this read: the address lies beyond its "
                                    "memory, or the size is 0."});
    warnings.clear();

    address->setText("00000000");
    QTest::mouseClick(dialog->findChild<QPushButton*>("buttonReadFlash"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !flashText->toPlainText().isEmpty(); }));
    // From address 0, the 2 bytes 0x0A and 0xFF are shown as uppercase hex without separators.
    EXPECT_EQ(flashText->toPlainText(), "0AFF");

    // Addresses from 0x80000000 on are read as unsigned; an empty size asks for 0 bytes.
    address->setText("800A0010");
    size->clear();
    QTest::mouseClick(dialog->findChild<QPushButton*>("buttonReadFpga"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return device->stats().dataRequests.size() == 3; }));
    // 0x800A0010 does not fit a signed 32-bit int, yet the request carries it unchanged. It is
    // index 2 because the two flash reads above were 0 and 1.
    EXPECT_EQ(device->stats().dataRequests[2], std::make_pair(0x800A0010u, 0u));
    ASSERT_TRUE(waitFor([&] { return !warnings.isEmpty(); }));
    EXPECT_EQ(warnings.size(), 1);
    // The empty result clears the text left by the previous read.
    EXPECT_TRUE(flashText->toPlainText().isEmpty());
    warnings.clear();

    // A cancelled file dialog starts nothing.
    QTest::mouseClick(dialog->findChild<QPushButton*>("buttonDownloadFirmware"), Qt::LeftButton);
    // `chosen` is still empty, which the dialog takes as a cancelled file choice.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(dialog->firmwareUpdate()->isDownloading());

    const QByteArray fpga = pattern(2500, 9);
    chosen = writeFile("fw.zip", writeFirmwarePackage("", {{FirmwareImageFpga, fpga}}));
    QTest::mouseClick(dialog->findChild<QPushButton*>("buttonDownloadFirmware"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !dialog->firmwareUpdate()->isDownloading(); }));
    // The worker posted its last signals before it ended.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sourceText->toPlainText(), QString::fromLatin1(fpga.toHex().toUpper()));
    // After a successful image the bar is reset to 0, with its maximum left at the image size of
    // 2500.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->maximum(), 2500);
    EXPECT_TRUE(warnings.isEmpty());
    dialog->resize(954, 549);
    dialog->show();
    // 1000 of 2500 is 40 %, so the probe at 20 % of the width lies in the filled part and the one
    // at 80 % does not.
    bar->setValue(1000); // as seen in the middle of a transfer
    const QImage image = saveSnapshot(dialog.get(), QStringLiteral("firmware"), QStringLiteral("service-dialog"));
    EXPECT_EQ(image.size(), QSize(954, 549));
    // The bar is drawn 40 % full.
    EXPECT_TRUE(isVivid(colorAt(image, dialog.get(), bar, QPoint(bar->width() / 5, bar->height() / 2))));
    EXPECT_FALSE(isVivid(colorAt(image, dialog.get(), bar, QPoint(bar->width() * 4 / 5, bar->height() / 2))));

    // A failing image resets the bar and warns with the message.
    devsim::Fault drop;
    drop.code = 7;
    drop.count = -1;
    device->addFault(drop);
    dialog->firmwareUpdate()->setTiming(fast());
    QTest::mouseClick(dialog->findChild<QPushButton*>("buttonDownloadFirmware"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !warnings.isEmpty(); }));
    // The warning text is the controller's downloadError message unchanged.
    EXPECT_EQ(warnings, QStringList{"Failed to download FPGA binary"});
    EXPECT_EQ(bar->value(), 0);
}

TEST(ServiceDialog, ItsButtonsAndFieldsGetTheRoomTheirTextsNeedWhateverTheFont)
{
    const ProgramLook look;
    const QFont before = QApplication::font();
    // The dialog is laid out at 8 and 11 points. Every button must be at least as wide as its size
    // hint, and every line edit wider than the text or placeholder it shows. The application font
    // is restored afterwards.
    for (int points : {8, 11}) {
        SCOPED_TRACE(points);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
        FormConfig dialog;
        dialog.resize(954, 549);
        dialog.show();
        QApplication::processEvents();
        for (const QPushButton* button : dialog.findChildren<QPushButton*>())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        for (const QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
            const QString shown = field->text().isEmpty() ? field->placeholderText() : field->displayText();
            EXPECT_GT(field->width(), field->fontMetrics().horizontalAdvance(shown)) << shown.toStdString();
        }
        if (points == 11)
            saveSnapshot(&dialog, QStringLiteral("firmware"), QStringLiteral("service-dialog-11pt"));
    }
    QApplication::setFont(before);
}

TEST_F(FirmwareUpdateTest, ClosingTheDialogDuringATransferReturnsPromptlyAndResumesPolling)
{
    devsim::Fault slow;
    slow.kind = devsim::Fault::Kind::Delay;
    slow.code = 7;
    slow.count = -1;
    // 20000 bytes in 1000-byte pulls make 20 chunks; at 200 ms each that is the 4 s the check
    // below compares against.
    slow.delayMs = 200;
    device->addFault(slow);

    auto dialog = std::make_unique<FormConfig>();
    dialog->setFileAsker([&](QWidget*) {
        return writeFile("big.zip", writeFirmwarePackage("", {{FirmwareImageFpga, pattern(20000, 1)},
                                                              {FirmwareImageDsp, pattern(100, 2)}}));
    });
    QTest::mouseClick(dialog->findChild<QPushButton*>("buttonDownloadFirmware"), Qt::LeftButton);
    // One answered chunk means the worker is mid-transfer and has paused the poller.
    ASSERT_TRUE(waitFor([&] { return device->stats().answeredPullChunks >= 1; }));
    EXPECT_TRUE(paused());

    QElapsedTimer closing;
    closing.start();
    dialog.reset();
    // The rest of the image would take about 4 s at this pace.
    EXPECT_LT(closing.elapsed(), 2500);
    EXPECT_FALSE(paused());
    // The worker was joined; what it sent has arrived behind the barrier.
    EXPECT_EQ(systemCommandsIn(settleDevice(*device), 6), 0);
}

TEST_F(FirmwareUpdateTest, AReadReplyAfterTheDialogClosedReachesNothing)
{
    device->setBlock(25, {0x0A, 0xFF});
    devsim::Fault slow;
    slow.kind = devsim::Fault::Kind::Delay;
    slow.code = 25;
    slow.count = -1;
    slow.delayMs = 300;
    device->addFault(slow);
    // The shared handle keeps the communicator in reach for the checks after the dialog is gone.
    const auto comm = kl::Kernel::deviceComm();
    {
        auto dialog = std::make_unique<FormConfig>();
        dialog->findChild<QLineEdit*>("editSize")->setText("2");
        QTest::mouseClick(dialog->findChild<QPushButton*>("buttonReadFlash"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return device->stats().dataRequests.size() == 1; }));
        // The read's request is still pending, held back 300 ms, when the dialog is destroyed at
        // the end of the scope.
        ASSERT_EQ(comm->pendingRequestCount(), 1u);
    }
    // The late reply is taken by the communicator and its handler finds
    // nobody to hand it to; a later request's answer comes after that
    // handler has returned.
    EXPECT_TRUE(waitFor([&] { return comm->pendingRequestCount() == 0; }));
    // The flag is shared and atomic, so the handler can set it after this point and the waiting
    // loop sees the write.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    CommandSystem status(SYS_COMMAND_STATUS);
    comm->sendRequest(&status, [answered](const std::vector<unsigned char>&) { *answered = true; });
    EXPECT_TRUE(waitFor([&] { return answered->load(); }));
}
