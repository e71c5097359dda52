/*
 * Exercises PresetDownloader, BinaryDownloader and BinaryUploaderNew against the simulated device
 * that LinkFixture starts. Covered are preset upload from the device through injected faults, its
 * failure messages and size limit, and preset download while the device pulls chunks. Also covered
 * are pulled image writes with progress, refusal when no device is set, and destroying a running
 * upload. TransferTest::start brings up the link and registers the fixture's communicator with
 * kl::Kernel. watch records the downloader's signals in order, so each test can compare the whole
 * sequence. Replies that the simulator would not send on its own are built with devsim helpers and
 * injected with sendRaw.
 */
#include "kelvane/parts/binarydownloader.h"
#include "kelvane/parts/binaryuploadernew.h"
#include "common/parts/commandsystem.h"
#include "tests/support/devicebarrier.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/logcapture.h"
#include "common/parts/packetheader.h"
#include "kelvane/parts/presetdownloader.h"
#include "tests/support/testprinters.h"

using kl::parts::BinaryDownloader;
using kl::parts::PresetDownloader;

namespace {

class TransferTest : public LinkFixture
{
protected:
    // The device type passed here is 3. Tests that skip start have no communicator in Kernel,
    // which WithoutADeviceNothingStarts relies on.
    void start(devsim::DeviceConfig config = devsim::DeviceConfig())
    {
        startLink(kl::parts::UdpDeviceComm::KEEP_ALIVE_PERIOD, config);
        kl::Kernel::setDeviceComm(comm, 3);
    }

    // Records the downloader's signals in order, with the upload error.
    void watch(PresetDownloader& transfer)
    {
        // log is the context object of every connection, so the lambdas are disconnected once log
        // is destroyed.
        QObject::connect(&transfer, &PresetDownloader::uploadStarted, &log, [this] { log.events << "uploadStarted"; });
        QObject::connect(&transfer, &PresetDownloader::uploadFinished, &log, [this] { log.events << "uploadFinished"; });
        QObject::connect(&transfer, &PresetDownloader::uploadError, &log,
                         [this](const QString& message) { log.events << "uploadError: " + message; });
        QObject::connect(&transfer, &PresetDownloader::downloadStarted, &log, [this] { log.events << "downloadStarted"; });
        QObject::connect(&transfer, &PresetDownloader::downloadFinished, &log,
                         [this] { log.events << "downloadFinished"; });
    }
    bool ended() const
    {
        // filter matches by substring, so any "uploadError: ..." entry counts as an end, whatever
        // its message.
        return log.events.contains("uploadFinished") || !log.events.filter("uploadError").isEmpty();
    }

    SignalLog log;
};

int packetsWithId(const devsim::DeviceStats& stats, uint32_t id)
{
    // Counts every request the device recorded with this id, duplicates included.
    return static_cast<int>(std::count(stats.requestIds.begin(), stats.requestIds.end(), id));
}

}  // namespace

TEST_F(TransferTest, UploadBringsThePresetByteForByteThroughFaults)
{
    using Kind = devsim::Fault::Kind;
    // One fault scenario for the upload: a name for the trace, the faults to inject, and a log
    // line the downloader must print while recovering. An empty logLine means no log check.
    struct Case
    {
        const char* name;
        std::vector<devsim::Fault> faults;
        const char* logLine;
    };
    const Case cases[] = {
        {"clean", {}, ""},
        {"corrupted crc is asked again", {{Kind::CorruptCrc, SYS_COMMAND_UPLOAD_PRESET, 1, 1}}, "Invalid crc32. Should be"},
        {"duplicate block is dropped", {{Kind::Duplicate, SYS_COMMAND_UPLOAD_PRESET, 1, 1}},
         "Duplicated data offset received!"},
        {"wrong offset is asked again", {{Kind::WrongOffset, SYS_COMMAND_UPLOAD_PRESET, 1, 1, 0, 0, 3}},
         "Unexpected preset chunk received"},
        {"lost reply is asked again", {{Kind::Drop, SYS_COMMAND_UPLOAD_PRESET, 2, 1}}, ""},
    };
    start();
    const std::vector<uint8_t> preset = randomBytes(3500, 11);
    // Every case uploads this same preset; only the faults change.
    device->setCurrentPreset(preset);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are cleared per case so that one case's faults do not carry over into the next.
        device->clearFaults();
        for (const auto& fault : c.faults)
            device->addFault(fault);
        LogCapture capture;
        log.events.clear();
        PresetDownloader transfer(10, 40);
        watch(transfer);
        ASSERT_TRUE(transfer.uploadPreset());
        ASSERT_TRUE(waitUntil([this] { return ended(); }));
        // Whatever the fault, the signal sequence must be exactly started then finished, with no
        // error in between.
        EXPECT_EQ(log.events, (QStringList{"uploadStarted", "uploadFinished"}));
        EXPECT_EQ(transfer.data(), toByteArray(preset));
        // Cases with no log line skip this check.
        if (*c.logLine) {
            EXPECT_TRUE(capture.contains(QString::fromLatin1(c.logLine)));
        }
    }
}

TEST_F(TransferTest, UploadFailuresEndWithTheirMessage)
{
    start();
    device->setCurrentPreset(randomBytes(3000));
    {
        // With this fault the device never answers, so the upload ends with the no-response
        // message.
        device->addFault({devsim::Fault::Kind::Drop, 0, 0, -1});
        PresetDownloader transfer(3, 30);
        watch(transfer);
        ASSERT_TRUE(transfer.uploadPreset());
        ASSERT_TRUE(waitUntil([this] { return ended(); }));
        EXPECT_EQ(log.events.last(), "uploadError: No response from device");
    }
    {
        // After a duplicate nothing is sent; without a further reply the
        // upload times out.
        // The first upload's last request may still be on its way: it meets
        // the first upload's fault, and is not counted below.
        settleDevice(*device);
        log.events.clear();
        device->clearFaults();
        // The duplicate reply makes the downloader send nothing further, and the following drop
        // fault keeps the device silent, so exactly two upload requests reach it.
        device->addFault({devsim::Fault::Kind::Duplicate, SYS_COMMAND_UPLOAD_PRESET, 0, 1});
        device->addFault({devsim::Fault::Kind::Drop, SYS_COMMAND_UPLOAD_PRESET, 1, -1});
        PresetDownloader transfer(3, 30);
        watch(transfer);
        ASSERT_TRUE(transfer.uploadPreset());
        ASSERT_TRUE(waitUntil([this] { return ended(); }));
        EXPECT_EQ(log.events.last(), "uploadError: No response from device");
        // Counted behind a barrier: the last request may still be on its way.
        EXPECT_EQ(systemCommandsIn(settleDevice(*device), SYS_COMMAND_UPLOAD_PRESET), 2);
    }
}

TEST_F(TransferTest, UploadLargerThanAnyPresetIsRefused)
{
    devsim::DeviceConfig config;
    // Larger device chunks mean the oversized preset arrives in fewer replies, which keeps the
    // test short.
    config.chunkSize = 2000;
    start(config);
    device->setCurrentPreset(std::vector<uint8_t>(PresetDownloader::MAX_PRESET_SIZE + 1, 0x5A));
    PresetDownloader transfer(3, 200);
    watch(transfer);
    ASSERT_TRUE(transfer.uploadPreset());
    ASSERT_TRUE(waitUntil([this] { return ended(); }, 20000));
    EXPECT_EQ(log.events.last(), "uploadError: Preset from device is too large");
    // Even after the refusal, the data the downloader kept never exceeds MAX_PRESET_SIZE.
    EXPECT_LE(static_cast<uint32_t>(transfer.data().size()), PresetDownloader::MAX_PRESET_SIZE);
}

TEST_F(TransferTest, DownloadSendsThePresetByteForByte)
{
    devsim::DeviceConfig config;
    // The 2500-byte preset is pulled as 700, 700, 700 and 400 bytes.
    config.pullChunkSize = 700;
    // A damaged chunk is asked for again when the device's wait runs out:
    // short waits, and enough of them that a slow host is not given up on.
    config.pullTimeoutMs = 100;
    config.pullAttempts = 20;
    start(config);
    const std::vector<uint8_t> preset = randomBytes(2500, 5);
    {
        PresetDownloader transfer;
        watch(transfer);
        // With false as the second argument the call waits for the device's pulls. This differs
        // from the true call in DownloadAnswersOnlyValidRequests, which returns before any
        // request.
        ASSERT_TRUE(transfer.downloadPreset(toByteArray(preset), false));
        ASSERT_TRUE(waitUntil([&] { return device->currentPreset() == preset; }));
        ASSERT_TRUE(waitUntil([this] { return log.events.contains("downloadFinished"); }));
        EXPECT_EQ(log.events, (QStringList{"downloadStarted", "downloadFinished"}));
    }
    {
        // A chunk damaged on its way and a duplicated device request: the
        // device asks again, the stray answer is ignored.
        const std::vector<uint8_t> second = randomBytes(2500, 6);
        device->damageReceivedChunks(1);
        device->addFault({devsim::Fault::Kind::Duplicate, SYS_COMMAND_DOWNLOAD_PRESET, 2, 1});
        PresetDownloader transfer;
        ASSERT_TRUE(transfer.downloadPreset(toByteArray(second), false));
        ASSERT_TRUE(waitUntil([&] { return device->currentPreset() == second; }));
        // Exactly one bad chunk shows that the damaged chunk was detected once and the retry then
        // succeeded.
        EXPECT_EQ(device->stats().badPullChunks, 1);
    }
}

TEST_F(TransferTest, DownloadToASilentDeviceWaitsAndLogs)
{
    start();
    // A silent device never pulls, so the download's wait fails.
    device->setSilent(true);
    LogCapture capture;
    PresetDownloader transfer(10, 400, 100);
    ASSERT_TRUE(transfer.downloadPreset(QByteArray(100, 'x'), false));
    // The capture is checked right away, with no waitUntil, because the download call with false
    // only returns after its wait has failed.
    EXPECT_TRUE(capture.contains(QStringLiteral("Failed to wait preset downloading")));
}

TEST_F(TransferTest, WithoutADeviceNothingStarts)
{
    LogCapture capture;
    PresetDownloader transfer;
    watch(transfer);
    // No start(), so no communicator is registered. None of the three transfers may begin.
    EXPECT_FALSE(transfer.uploadPreset());
    EXPECT_FALSE(transfer.downloadPreset(QByteArray("x"), true));
    BinaryDownloader image(SYS_COMMAND_DOWNLOAD_ARM);
    EXPECT_FALSE(image.downloadData(QByteArray("x")));
    // Flushes any queued signal before checking that none was recorded.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_TRUE(capture.contains(QStringLiteral("Not connected to the device")));
}

TEST_F(TransferTest, DestroyingARunningUploadJoinsItsWorker)
{
    start();
    device->setSilent(true);
    auto transfer = std::make_unique<PresetDownloader>(3, 30);
    ASSERT_TRUE(transfer->uploadPreset());
    // Waiting for the first chunked-read request makes sure the worker is in the middle of a
    // transfer when the object is destroyed.
    ASSERT_TRUE(waitUntil([this] { return packetsWithId(device->stats(), REQUEST_ID_CHUNKED_READ) >= 1; }));
    transfer.reset();  // unsubscribes, then waits for the worker's time-out

    // The subscription went with the object: a late reply reaches nothing
    // (a handler left behind would write into freed memory here).
    std::vector<uint8_t> late = devsim::makePacket(34, 5, REQUEST_ID_CHUNKED_READ, 16);
    devsim::put32(&late[18], SYS_COMMAND_UPLOAD_PRESET);
    // Built as an upload reply, so it would reach a handler still subscribed for the upload.
    device->sendRaw(late, "127.0.0.1");
    device->setSilent(false);
    // A round trip after the stray reply shows that the link's dispatching still works.
    EXPECT_TRUE(roundTrip());  // dispatch goes on
}

TEST_F(TransferTest, PulledWritesOfEachImageKindReportProgress)
{
    devsim::DeviceConfig config;
    config.pullChunkSize = 1000;
    start(config);
    for (uint32_t code : {SYS_COMMAND_DOWNLOAD_FPGA, SYS_COMMAND_DOWNLOAD_ARM}) {
        SCOPED_TRACE(code);
        // Seeding with the code gives each image kind its own content.
        const std::vector<uint8_t> image = randomBytes(4321, code);
        SignalLog progress;
        BinaryDownloader downloader(code);
        QObject::connect(&downloader, &BinaryDownloader::downloadStarted, &progress,
                         [&progress] { progress.events << "started"; });
        QObject::connect(&downloader, &BinaryDownloader::chunkSended, &progress, [&progress](int size) {
            progress.events << "chunk";
            progress.sizes << size;
        });
        QObject::connect(&downloader, &BinaryDownloader::downloadFinished, &progress,
                         [&progress] { progress.events << "finished"; });
        ASSERT_TRUE(downloader.downloadData(toByteArray(image)));
        ASSERT_TRUE(waitUntil([&progress] { return progress.events.contains("finished"); }));
        // 4321 bytes at 1000 per pull give four full chunks, then 321, then a final 0 that ends
        // the transfer.
        EXPECT_EQ(progress.sizes, (QList<int>{1000, 1000, 1000, 1000, 321, 0}));
        EXPECT_EQ(progress.events.first(), "started");
        EXPECT_EQ(progress.events.last(), "finished");
        // The device stores the image when the final empty answer reaches it,
        // which may be after the host has reported the end.
        EXPECT_TRUE(waitUntil([&] { return device->pulledImage(code) == image; }));
    }
}

TEST_F(TransferTest, PulledWriteIgnoresRequestsForAnotherBlock)
{
    start();
    // The simulator sends nothing itself, so the only pull is the raw one built below.
    device->setSilent(true);  // the device does not pull by itself
    LogCapture capture;
    BinaryDownloader downloader(SYS_COMMAND_DOWNLOAD_ARM);
    ASSERT_TRUE(downloader.downloadData(QByteArray(10, 'a')));
    std::vector<uint8_t> request = devsim::makePacket(30, 5, REQUEST_ID_DEVICE_PULL, 12);
    // A pull for the FPGA block, sent to a downloader that is writing the ARM block.
    devsim::put32(&request[18], SYS_COMMAND_DOWNLOAD_FPGA);
    device->sendRaw(request, "127.0.0.1");
    // The expected log line names the mismatched request.
    ASSERT_TRUE(waitUntil([&] { return capture.contains(QStringLiteral("Invalid response on  7  received")); }));
}


TEST_F(TransferTest, UploadReplyForAnotherCommandEndsTheUpload)
{
    start();
    // Silent, so the only reply the downloader sees is the one injected below.
    device->setSilent(true);
    LogCapture capture;
    PresetDownloader transfer(10, 400);
    watch(transfer);
    ASSERT_TRUE(transfer.uploadPreset());
    ASSERT_TRUE(waitUntil([this] { return packetsWithId(device->stats(), REQUEST_ID_CHUNKED_READ) == 1; }));
    std::vector<uint8_t> reply = devsim::makePacket(34, 5, REQUEST_ID_CHUNKED_READ, 16);
    // A reply for the presets-list command arriving where an upload reply is expected.
    devsim::put32(&reply[18], SYS_COMMAND_PRESETS_LIST);
    device->sendRaw(reply, "127.0.0.1");
    ASSERT_TRUE(waitUntil([this] { return ended(); }));
    // The mismatch ends the upload with an error, and the sequence has no uploadFinished.
    EXPECT_EQ(log.events, (QStringList{"uploadStarted", "uploadError: Invalid response on command from device"}));
    EXPECT_TRUE(capture.contains(QStringLiteral("Invalid response on SYS_COMMAND_UPLOAD_PRESET received")));
}

TEST_F(TransferTest, DownloadAnswersOnlyValidRequestsAndEndsOnAnEmptyOne)
{
    start();
    device->setSilent(true);  // the device does not pull by itself; the test asks
    LogCapture capture;
    PresetDownloader transfer;
    watch(transfer);
    ASSERT_TRUE(transfer.downloadPreset(QByteArray(100, 'p'), true));  // returns before any request
    // Only the start signal has fired when the call returns.
    EXPECT_EQ(log.events, QStringList{"downloadStarted"});
    ASSERT_TRUE(waitUntil([this] { return packetsWithId(device->stats(), REQUEST_ID_DEVICE_PULL) == 1; }));

    // Builds a pull request carrying a command code, an offset and a size as 32-bit fields after
    // the header.
    auto request = [](uint32_t kindWord, uint32_t code, uint32_t offset, uint32_t size) {
        std::vector<uint8_t> packet = devsim::makePacket(30, kindWord, REQUEST_ID_DEVICE_PULL, 12);
        devsim::put32(&packet[18], code);
        devsim::put32(&packet[22], offset);
        devsim::put32(&packet[26], size);
        return packet;
    };
    // The three requests test the three outcomes in turn: a notice that is ignored, a wrong block
    // that is logged and answered with nothing, and an empty request that ends the download.
    device->sendRaw(request(KIND_WORD_PULL_NOTICE, 0, 0, 0), "127.0.0.1");                      // ignored silently
    device->sendRaw(request(5, SYS_COMMAND_DOWNLOAD_FPGA, 0, 10), "127.0.0.1");                 // wrong block
    device->sendRaw(request(5, SYS_COMMAND_DOWNLOAD_PRESET, 40, 0), "127.0.0.1");               // size 0: the end
    ASSERT_TRUE(waitUntil([this] { return log.events.contains("downloadFinished"); }));
    EXPECT_TRUE(capture.contains(QStringLiteral("Invalid response on SYS_COMMAND_DOWNLOAD_PRESET received")));
    // The start command and the one empty answer; nothing for the others.
    // The device has nothing of its own to pull (it was silent at the start
    // command); now it answers the barrier's requests.
    device->setSilent(false);
    ASSERT_TRUE(roundTrip());  // the requests above were dispatched
    ASSERT_TRUE(roundTrip());  // and whatever the host answered reached the device
    EXPECT_EQ(packetsWithId(device->stats(), REQUEST_ID_DEVICE_PULL), 2);

    // Unsubscribed: a later request is not answered.
    device->sendRaw(request(5, SYS_COMMAND_DOWNLOAD_PRESET, 0, 10), "127.0.0.1");
    ASSERT_TRUE(roundTrip());
    ASSERT_TRUE(roundTrip());
    // The count stays at two, so the download answered nothing after it ended.
    EXPECT_EQ(packetsWithId(device->stats(), REQUEST_ID_DEVICE_PULL), 2);
}

TEST_F(TransferTest, SingleDataRequestLogsTheAnswer)
{
    start();
    device->setBlock(SYS_COMMAND_READ_FLASH, randomBytes(5000));
    // Without a communicator the request is not sent; the stats checked below record only one
    // request.
    kl::parts::BinaryUploaderNew(SYS_COMMAND_READ_FLASH, nullptr).uploadData(0, 0x40000);  // sends nothing

    // Capture starts after the nullptr call, so only the real request's output is examined.
    LogCapture capture;
    kl::parts::BinaryUploaderNew(SYS_COMMAND_READ_FLASH, comm).uploadData(0, 0x40000);  // may go at once
    // The first answer logged starts at offset 0 with 1024 bytes, although the request asked for
    // 0x40000 bytes.
    ASSERT_TRUE(waitUntil([&] { return capture.contains(QStringLiteral("Received offset: 0 Size: 1024")); }));
    const devsim::DeviceStats stats = device->stats();
    // Exactly one recorded request confirms that the nullptr uploader sent nothing.
    ASSERT_EQ(stats.dataRequests.size(), 1u);
    EXPECT_EQ(stats.dataRequests[0], (std::pair<uint32_t, uint32_t>(0, 0x40000)));
}
