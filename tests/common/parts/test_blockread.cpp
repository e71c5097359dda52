#include "common/parts/binaryuploader.h"
#include "tests/support/devicebarrier.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/logcapture.h"
#include "common/parts/packetheader.h"
#include "common/models/utilities.h"
#include "tests/support/testprinters.h"

using kl::parts::BinaryUploader;

namespace {

class BlockReadTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        startLink();
        block = randomBytes(5000);
        device->setBlock(SYS_COMMAND_READ_FLASH, block);
    }
    std::vector<uint8_t> block;
};

}  // namespace

TEST_F(BlockReadTest, ReadsTheWholeBlockChunkByChunk)
{
    BinaryUploader reader(SYS_COMMAND_READ_FLASH, comm.get(), comm->udpServer(), 3, REPLY_WITHIN_MS);
    SignalLog log;
    QObject::connect(&reader, &BinaryUploader::uploadFinished, &log, [&] { log.events << "finished"; });
    ASSERT_TRUE(reader.uploadData());
    EXPECT_EQ(reader.data(), toByteArray(block));
    EXPECT_EQ(reader.receivedSize(), 5000u);
    EXPECT_EQ(log.events, QStringList{"finished"});
    EXPECT_EQ(device->stats().dataRequests.size(), 6u);  // five chunks and the final empty one
}

TEST_F(BlockReadTest, ABlockLargerThanTheCapEndsTheRead)
{
    BinaryUploader reader(SYS_COMMAND_READ_FLASH, comm.get(), comm->udpServer(), 3, REPLY_WITHIN_MS, 3000,
                          QStringLiteral("Block is too large"));
    QString error;
    QObject::connect(&reader, &BinaryUploader::uploadError, [&error](const QString& message) { error = message; });
    LogCapture log;
    EXPECT_FALSE(reader.uploadData());
    EXPECT_EQ(error, QStringLiteral("Block is too large"));
    EXPECT_TRUE(log.contains(QStringLiteral("Block from device exceeds 3000 bytes")));
    EXPECT_EQ(reader.data(), toByteArray(block).left(2048));  // a third chunk of 1024 would pass the cap
}

TEST_F(BlockReadTest, PresetListCarriesNamesAndTheCurrentIndex)
{
    device->setStoredPreset(1, {"Stage left", {1, 2, 3}});
    device->setCurrentPresetIndex(1);
    BinaryUploader reader(SYS_COMMAND_PRESETS_LIST, comm.get(), comm->udpServer(), 3, REPLY_WITHIN_MS);
    ASSERT_TRUE(reader.uploadData());
    const QStringList names = namesFromBlock(reader.data());
    ASSERT_EQ(names.size(), 8);
    EXPECT_EQ(names[1], "Stage left");
    EXPECT_EQ(reader.receivedSize(), 1u);
}

TEST_F(BlockReadTest, FaultsEndAsTheyShould)
{
    using Kind = devsim::Fault::Kind;
    struct Case
    {
        const char* name;
        std::vector<devsim::Fault> faults;
        bool succeeds;
        const char* logLine;
        const char* error;
        // Only the cases that need a wait to run out for their ending or
        // their recovery wait briefly; the others would fail, not slow
        // down, if a loaded machine ran a short wait out.
        int attempts = 3;
        int waitMs = REPLY_WITHIN_MS;
    };
    const Case cases[] = {
        // The copy of the second chunk arrives right behind it, before the
        // third.
        {"duplicate chunk", {{Kind::Duplicate, SYS_COMMAND_READ_FLASH, 1, 1}}, true,
         "Duplicated data offset received!", ""},
        // The held chunk goes out behind the answer to the resent request.
        {"reordered chunks", {{Kind::Reorder, SYS_COMMAND_READ_FLASH, 1, 1}}, true, "", "", 20, 100},
        {"wrong offset", {{Kind::WrongOffset, SYS_COMMAND_READ_FLASH, 2, 1, 0, 0, 7}}, true,
         "Unexpected data chunk received", ""},
        {"lost chunk", {{Kind::Drop, SYS_COMMAND_READ_FLASH, 2, 1}}, true, "", "", 20, 100},
        {"corrupted crc", {{Kind::CorruptCrc, SYS_COMMAND_READ_FLASH, 1, 1}}, false, "Invalid crc32. Should be",
         "Invalid CRC32"},
        {"silent device", {{Kind::Drop, 0, 0, -1}}, false, "Failed to upload data from device, timeout",
         "No response from device", 3, 40},
        {"endless bad offsets", {{Kind::WrongOffset, SYS_COMMAND_READ_FLASH, 1, -1, 0, 0, 0x80000000u}}, false,
         "Too many invalid replies from device", "Too many invalid replies from device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->clearFaults();
        for (const auto& fault : c.faults)
            device->addFault(fault);
        LogCapture log;
        BinaryUploader reader(SYS_COMMAND_READ_FLASH, comm.get(), comm->udpServer(), c.attempts, c.waitMs);
        QString error;
        QObject::connect(&reader, &BinaryUploader::uploadError, [&error](const QString& message) { error = message; });
        EXPECT_EQ(reader.uploadData(), c.succeeds);
        if (c.succeeds) {
            EXPECT_EQ(reader.data(), toByteArray(block));
        }
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        if (*c.logLine) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.logLine)));
        }
    }
}

TEST_F(BlockReadTest, RepliesCarryingAStatusAreIgnored)
{
    // Only kind-5 replies with status 0 are taken.
    device->addFault({devsim::Fault::Kind::ErrorStatus, SYS_COMMAND_READ_FLASH, 0, -1, 0, 0x13});
    BinaryUploader reader(SYS_COMMAND_READ_FLASH, comm.get(), comm->udpServer(), 1, 50);
    EXPECT_FALSE(reader.uploadData());
    EXPECT_TRUE(reader.data().isEmpty());
}

TEST_F(LinkFixture, BlockReadEndingAtOnceAndStoppingAfterADuplicate)
{
    // An empty list: the first reply is the final one and carries the
    // device's current preset index.
    devsim::DeviceConfig config;
    config.presetSlots = 0;
    startLink(kl::parts::UdpDeviceComm::KEEP_ALIVE_PERIOD, config);
    device->setCurrentPresetIndex(3);
    {
        BinaryUploader reader(SYS_COMMAND_PRESETS_LIST, comm.get(), comm->udpServer(), 1, REPLY_WITHIN_MS);
        ASSERT_TRUE(reader.uploadData());
        EXPECT_TRUE(reader.data().isEmpty());
        EXPECT_EQ(reader.receivedSize(), 3u);
    }

    // After a duplicated chunk the reader only waits: with no further reply
    // it fails once its attempts are spent, having asked twice in all. The
    // first chunk must come within one wait (a resend would be a third
    // request), so the wait is not short.
    device->setBlock(SYS_COMMAND_READ_FLASH, randomBytes(3000));
    settleDevice(*device);
    device->addFault({devsim::Fault::Kind::Duplicate, SYS_COMMAND_READ_FLASH, 0, 1});
    device->addFault({devsim::Fault::Kind::Drop, SYS_COMMAND_READ_FLASH, 1, -1});
    LogCapture log;
    BinaryUploader reader(SYS_COMMAND_READ_FLASH, comm.get(), comm->udpServer(), 2, 1000);
    QString error;
    QObject::connect(&reader, &BinaryUploader::uploadError, [&error](const QString& message) { error = message; });
    EXPECT_FALSE(reader.uploadData());
    EXPECT_EQ(error, QStringLiteral("No response from device"));
    EXPECT_TRUE(log.contains(QStringLiteral("Duplicated data offset received!")));
    EXPECT_EQ(systemCommandsIn(settleDevice(*device), SYS_COMMAND_READ_FLASH), 2);
}
