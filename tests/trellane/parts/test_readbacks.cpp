// The device communicator's read-backs (preset and preset list) and its
// acknowledged channel PEQ block, against simulated devices with damaged,
// duplicated and foreign replies; runs inside a test namespace.
#include "common/models/presetrecords.h"
#include "common/models/utilities.h"
#include "tests/support/devicebarrier.h"
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/parts/tlnettestsupport.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>

using tl::DeviceCommunicator;
using Bytes = std::vector<uint8_t>;

namespace {

template <typename Record>
QByteArray take(Record* record)
{
    const QByteArray bytes(reinterpret_cast<const char*>(record), reinterpret_cast<CHUNK_HEAD*>(record)->size);
    std::free(record);
    return bytes;
}

QByteArray peqNode(int bands, float firstFc)
{
    NODE_PEQ* node = createPEQRecord("PEQ", bands);
    reinterpret_cast<PEQ_BAND*>(node + 1)->fc = firstFc;
    return take(node);
}

// A preset of two outputs (channels 32 and 33), each with a gain node and
// a PEQ node of ten bands.
QByteArray twoOutputPreset()
{
    return take(createPresetHeader("Show", 1, 2, 2, 0, 0, 0)) + take(createChannelRecord("Out 1", 32)) +
           take(createNodeRecord("Gain", NodeGain, -3.0f)) + peqNode(10, 100.0f) +
           take(createChannelRecord("Out 2", 33)) + take(createNodeRecord("Gain", NodeGain, 0.0f)) +
           peqNode(10, 200.0f);
}

Bytes toBytes(const QByteArray& bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

// The offsets of the preset data requests the device received.
std::vector<uint32_t> requestedOffsets(devsim::SimulatedDevice& device)
{
    std::vector<uint32_t> offsets;
    for (const auto& [offset, size] : device.stats().dataRequests)
        offsets.push_back(offset);
    return offsets;
}

devsim::Fault fault(devsim::Fault::Kind kind, int skip, int count, uint32_t code = SYS_COMMAND_UPLOAD_PRESET)
{
    devsim::Fault f;
    f.kind = kind;
    f.code = code;
    f.skip = skip;
    f.count = count;
    return f;
}

// The running preset read back: the read's result and its bytes.
struct PresetRead
{
    kl::parts::BlockReader::Result result;
    QByteArray bytes;
};

PresetRead readPreset(DeviceCommunicator& comm, const kl::parts::StopToken& stop = {})
{
    PresetRead read;
    read.result = comm.loadPresetFromDevice(read.bytes, stop);
    return read;
}

class ReadBackTest : public DeviceLinkTest
{
protected:
    void SetUp() override
    {
        DeviceLinkTest::SetUp();
        preset = randomBytes(5000, 11);  // five chunks of 1024 bytes at most, then the empty one
        device->setCurrentPreset(preset);
        device->resetStats();
        recorded = std::make_unique<RecordedCommunicator>(QStringLiteral("10.0.0.2"), true, links());
        comm = &**recorded;
    }
    void TearDown() override
    {
        comm = nullptr;
        recorded.reset();
        DeviceLinkTest::TearDown();
    }

    Bytes preset;
    std::unique_ptr<RecordedCommunicator> recorded;
    DeviceCommunicator* comm = nullptr;
};

}  // namespace

TEST_F(ReadBackTest, ThePresetArrivesChunkByChunkFromOffsetZero)
{
    const PresetRead read = readPreset(*comm);
    EXPECT_TRUE(read.result.ok);
    EXPECT_EQ(toBytes(read.bytes), preset);
    EXPECT_EQ(requestedOffsets(*device), (std::vector<uint32_t>{0, 1024, 2048, 3072, 4096, 5000}));
    // The first request as the device received it.
    const auto requests = systemPackets(*device, SYS_COMMAND_UPLOAD_PRESET);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), hex("00 5A 01 00 00 01 05 00 00 00 FF FF FF FF 00 00 00 00 09 00 00 00 00 00 00 00 40 0D 03 00"));
}

TEST_F(ReadBackTest, AnEmptyPresetIsUploadedEmpty)
{
    device->setCurrentPreset({});
    const PresetRead read = readPreset(*comm);
    EXPECT_TRUE(read.result.ok);
    EXPECT_TRUE(read.bytes.isEmpty());
}

TEST_F(ReadBackTest, TenRefusedChunksInARowEndTheReadWithItsError)
{
    using Kind = devsim::Fault::Kind;
    for (const Kind kind : {Kind::CorruptCrc, Kind::WrongOffset}) {
        device->clearFaults();
        device->addFault(fault(kind, 1, -1));
        device->resetStats();
        const PresetRead read = readPreset(*comm);
        EXPECT_FALSE(read.result.ok);
        EXPECT_EQ(read.result.error, QStringLiteral("Too many invalid replies from device"));
        // The first chunk, then ten refused ones for the second.
        EXPECT_EQ(device->stats().dataRequests.size(), 11u);
        EXPECT_EQ(read.bytes.size(), 1024);
    }
}

// Has the device's first chunk of the block come late, and meanwhile
// another address send a well-formed chunk for offset 0; runs the read.
void withForeignChunk(devsim::SimulatedDevice& device, devsim::SimulatedDevice& stranger, uint32_t code,
                      const std::function<void()>& read)
{
    devsim::Fault late = fault(devsim::Fault::Kind::Delay, 0, 1, code);
    late.delayMs = 300;
    device.addFault(late);
    const Bytes junk = randomBytes(1024, 99);
    Bytes forged = devsim::makePacket(34 + junk.size(), 5, REQUEST_ID_CHUNKED_READ, 16 + 1024);
    devsim::put32(&forged[18], code);
    devsim::put32(&forged[26], 1024);
    devsim::put32(&forged[30], devsim::crc32(junk.data(), junk.size()));
    std::copy(junk.begin(), junk.end(), forged.begin() + 34);
    device.resetStats();
    auto reading = std::async(std::launch::async, read);
    ASSERT_TRUE(waitUntil([&] { return !device.stats().dataRequests.empty(); }));
    stranger.sendRaw(forged, "10.0.0.1");
    reading.get();
    device.clearFaults();
}

TEST_F(ReadBackTest, BothReadsRefuseDamagedDuplicatedMisplacedAndForeignChunksAndGoOn)
{
    // The list: 40 names of 64 bytes, chunks at 0, 1024 and 2048, then the
    // empty one.
    devsim::DeviceConfig config = deviceConfig("10.0.0.5");
    config.presetSlots = 40;
    auto& listing = runner.addDevice(config);
    QStringList names;
    for (int i = 0; i < config.presetSlots; ++i) {
        names << QStringLiteral("Preset %1").arg(i);
        listing.setStoredPreset(i, {names.back().toStdString(), {}});
    }
    listing.setCurrentPresetIndex(7);
    RecordedCommunicator lister(QStringLiteral("10.0.0.5"), true, links());

    const struct
    {
        const char* name;
        devsim::SimulatedDevice& device;
        uint32_t code;
        // Reads once; true when the read ended well with every byte.
        std::function<bool()> run;
        // The offsets asked for when every chunk comes right.
        std::vector<uint32_t> offsets;
    } reads[] = {
        {"preset", *device, SYS_COMMAND_UPLOAD_PRESET,
         [&] {
             const PresetRead read = readPreset(*comm);
             return read.result.ok && toBytes(read.bytes) == preset;
         },
         {0, 1024, 2048, 3072, 4096, 5000}},
        {"list", listing, SYS_COMMAND_PRESETS_LIST,
         [&] {
             DeviceCommunicator::PresetsList list;
             return lister->getPresetsList(list) && list.names == names && list.current == 7;
         },
         {0, 1024, 2048, 2560}},
    };
    using Kind = devsim::Fault::Kind;
    const struct
    {
        const char* name;
        std::optional<Kind> kind;  // none: a chunk from another address
        // The second chunk is asked for again at the same offset; otherwise
        // the refused one is not appended and no request is sent for it.
        bool askedAgain;
    } faults[] = {
        {"bad CRC-32", Kind::CorruptCrc, true},
        {"wrong offset", Kind::WrongOffset, true},
        {"duplicate", Kind::Duplicate, false},
        {"another address", std::nullopt, false},
    };
    for (const auto& read : reads) {
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(read.name) + ", " + f.name);
            read.device.clearFaults();
            bool whole = false;
            if (f.kind) {
                read.device.addFault(fault(*f.kind, 1, 1, read.code));
                read.device.resetStats();
                whole = read.run();
            } else {
                withForeignChunk(read.device, *stranger, read.code, [&] { whole = read.run(); });
            }
            EXPECT_TRUE(whole);
            std::vector<uint32_t> expected = read.offsets;
            if (f.askedAgain)
                expected.insert(expected.begin() + 1, expected[1]);
            std::vector<uint32_t> asked = requestedOffsets(read.device);
            // The device's late first chunk may or may not be asked for
            // again, as the machine's pace has it; the chunks asked for
            // after it are the same.
            if (!f.kind)
                asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
            EXPECT_EQ(asked, expected);
        }
    }
}

TEST_F(ReadBackTest, AReadBackStartedDuringAnotherWaitsForIt)
{
    device->setCurrentPreset(randomBytes(20000, 5));
    const Bytes expected = device->currentPreset();
    auto first = std::async(std::launch::async, [&] { return readPreset(*comm); });
    auto second = std::async(std::launch::async, [&] { return readPreset(*comm); });
    for (const PresetRead& read : {first.get(), second.get()}) {
        EXPECT_TRUE(read.result.ok);
        EXPECT_EQ(toBytes(read.bytes), expected);
    }
    EXPECT_EQ(device->stats().dataRequests.size(), 2u * 21);
}

TEST_F(ReadBackTest, ThePresetListGivesTheNamesAndTheRunningIndex)
{
    device->setStoredPreset(0, {"Speech", {}});
    device->setStoredPreset(2, {"Band", {}});
    device->setCurrentPresetIndex(2);
    DeviceCommunicator::PresetsList list;
    EXPECT_TRUE(comm->getPresetsList(list));
    EXPECT_EQ(list.names, (QStringList{"Speech", "", "Band", "", "", "", "", ""}));
    EXPECT_EQ(list.current, 2);
}

TEST_F(ReadBackTest, ASilentDeviceFailsTheListReadAfterTenWaits)
{
    LogCapture log;
    device->setSilent(true);
    DeviceCommunicator::PresetsList list;
    EXPECT_FALSE(comm->getPresetsList(list));
    EXPECT_TRUE(log.contains("Failed to get presets list from device"));
    EXPECT_TRUE(list.names.isEmpty());
    // The last request went out a wait before the read ended; the device's
    // barrier makes sure it has been handled.
    EXPECT_EQ(systemPackets(settleDevice(*device), SYS_COMMAND_PRESETS_LIST).size(), 10u);
}

TEST_F(ReadBackTest, ReadBacksAreCappedInSize)
{
    // The list: more than 1 MiB of names.
    devsim::DeviceConfig config = deviceConfig("10.0.0.4");
    config.presetSlots = DeviceCommunicator::MAX_PRESETS_LIST_SIZE / 64 + 1;
    config.chunkSize = 2000;
    auto& big = runner.addDevice(config);
    RecordedCommunicator bigComm(QStringLiteral("10.0.0.4"), true, links());
    LogCapture log;
    DeviceCommunicator::PresetsList list;
    EXPECT_FALSE(bigComm->getPresetsList(list));
    EXPECT_TRUE(log.contains("Failed to get presets list from device"));

    // The preset: more than any preset can hold.
    big.setCurrentPreset(Bytes(DeviceCommunicator::MAX_PRESET_SIZE + 1, 0x5A));
    const PresetRead read = readPreset(*bigComm);
    EXPECT_EQ(read.result.error, QStringLiteral("Preset from device is too large"));
    EXPECT_LE(static_cast<uint32_t>(read.bytes.size()), DeviceCommunicator::MAX_PRESET_SIZE);
}

TEST_F(ReadBackTest, WithoutTheScenesReceiverNothingIsReadOrAcknowledged)
{
    LogCapture log;
    RecordedCommunicator alone(QStringLiteral("10.0.0.2"), true, tl::DeviceLinks{nullptr, scanner});
    DeviceCommunicator::PresetsList list;
    EXPECT_FALSE(alone->getPresetsList(list));
    EXPECT_TRUE(log.contains("Failed to get presets list from device"));
    EXPECT_EQ(readPreset(*alone).result.error, QStringLiteral("No response from device"));
    EXPECT_FALSE(alone->setChannelPeq(32, peqNode(10, 300.0f)));
    EXPECT_TRUE(alone->hasError());
    EXPECT_EQ(systemPackets(settleDevice(*device)).size(), 0u) << "no request, no block";
}

TEST_F(ReadBackTest, AnAcknowledgedChannelPeqBlockReplacesTheChannelsNode)
{
    device->setCurrentPreset(toBytes(twoOutputPreset()));
    const QByteArray node = peqNode(10, 1234.0f);
    ASSERT_EQ(node.size(), 276);
    device->resetStats();
    EXPECT_TRUE(comm->setChannelPeq(32, node));
    EXPECT_FALSE(comm->hasError());
    EXPECT_EQ(device->channelPeq(32), toBytes(node));

    const auto packets = systemPackets(*device, SYS_COMMAND_SET_CHANNEL_PEQ);
    ASSERT_EQ(packets.size(), 1u);
    const Bytes& block = packets.front();
    ASSERT_EQ(block.size(), 310u);
    const uint32_t crc = crc32(reinterpret_cast<const uint8_t*>(node.constData()), node.size());
    Bytes head = hex("00 5A 01 00 00 01 05 00 00 00 00 00 00 00 24 01 00 00 1B 00 00 00 20 00 00 00 14 01 00 00");
    for (int i = 0; i < 4; ++i)
        head.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    Bytes expected = head;
    expected.insert(expected.end(), node.begin(), node.end());
    const uint32_t requestId = devsim::get32(&block[10]);
    EXPECT_GE(requestId, EXECUTOR_REQUEST_ID_FIRST);
    devsim::put32(&expected[10], requestId);
    EXPECT_EQ(block, expected);

    // Read back, the preset holds the new node in channel 32 only.
    QByteArray changed = twoOutputPreset();
    const int at = changed.indexOf(peqNode(10, 100.0f));
    ASSERT_GT(at, 0);
    changed.replace(at, node.size(), node);
    EXPECT_EQ(readPreset(*comm).bytes, changed);
}

TEST_F(ReadBackTest, AChannelPeqBlockWithoutTheDevicesAcknowledgementFails)
{
    devsim::Fault drop;
    drop.kind = devsim::Fault::Kind::Drop;
    drop.code = SYS_COMMAND_SET_CHANNEL_PEQ;
    drop.count = -1;
    device->addFault(drop);
    // Another address acknowledges under the block's request id.
    auto forging = std::async(std::launch::async, [&] {
        uint32_t requestId = 0;
        if (!waitUntil([&] {
                const auto blocks = systemPackets(*device, SYS_COMMAND_SET_CHANNEL_PEQ);
                requestId = blocks.empty() ? 0 : devsim::get32(&blocks.front()[10]);
                return requestId != 0;
            }))
            return false;
        Bytes ack = devsim::makePacket(22, 5, requestId, 4);
        devsim::put32(&ack[18], SYS_COMMAND_SET_CHANNEL_PEQ);
        stranger->sendRaw(ack, "10.0.0.1");
        return true;
    });
    EXPECT_FALSE(comm->setChannelPeq(33, peqNode(10, 300.0f)));
    EXPECT_TRUE(forging.get());
    EXPECT_TRUE(comm->hasError());
}

TEST_F(ReadBackTest, ARefusedChannelPeqBlockFails)
{
    // Not a PEQ node: the device answers with an error status.
    EXPECT_FALSE(comm->setChannelPeq(32, toByteArray(randomBytes(100, 3))));
    EXPECT_TRUE(comm->hasError());
    EXPECT_TRUE(device->channelPeq(32).empty());
}

TEST_F(ReadBackTest, AStopEndsEveryWaitAtOnceSendsNothingMoreAndLogsNoFailure)
{
    // The device takes every request and never answers: each exchange
    // would wait its full time but for the stop.
    device->setSilent(true);
    const struct
    {
        const char* name;
        uint32_t code;
        std::function<bool(const kl::parts::StopToken&)> run;
    } waits[] = {
        {"preset", SYS_COMMAND_UPLOAD_PRESET,
         [&](const kl::parts::StopToken& stop) { return readPreset(*comm, stop).result.ok; }},
        {"list", SYS_COMMAND_PRESETS_LIST,
         [&](const kl::parts::StopToken& stop) {
             DeviceCommunicator::PresetsList list;
             return comm->getPresetsList(list, stop);
         }},
        {"channel PEQ", SYS_COMMAND_SET_CHANNEL_PEQ,
         [&](const kl::parts::StopToken& stop) { return comm->setChannelPeq(32, peqNode(10, 300.0f), stop); }},
    };
    for (const auto& wait : waits) {
        SCOPED_TRACE(wait.name);
        device->resetStats();
        LogCapture log;
        const kl::parts::StopToken stop = kl::parts::StopToken::stoppable();
        auto running = std::async(std::launch::async, [&] { return wait.run(stop); });
        ASSERT_TRUE(waitUntil([&] { return !systemPackets(*device, wait.code).empty(); }));
        const std::size_t sentBeforeStop = systemPackets(*device, wait.code).size();
        stop.requestStop();
        ASSERT_EQ(running.wait_for(std::chrono::milliseconds(EXPECTED_WITHIN_MS)), std::future_status::ready);
        EXPECT_FALSE(running.get());
        // An identify on the same socket closes what was sent: the device
        // takes datagrams in order.
        comm->identify();
        ASSERT_TRUE(waitUntil([&] { return !systemPackets(*device, SYS_COMMAND_IDENTIFY).empty(); }));
        // Without the stop a read asks ten times; at most one request was
        // on its way when the stop came.
        EXPECT_LE(systemPackets(*device, wait.code).size(), sentBeforeStop + 1);
        // Without it the wait runs out: logged, and the flag set.
        EXPECT_FALSE(comm->takeError());
        EXPECT_FALSE(log.levels().contains(Logger::Error)) << log.messages().join(QLatin1Char('\n')).toStdString();

        // Stopped before it starts, it sends nothing at all.
        device->resetStats();
        EXPECT_FALSE(wait.run(stop));
        comm->identify();
        ASSERT_TRUE(waitUntil([&] { return !systemPackets(*device, SYS_COMMAND_IDENTIFY).empty(); }));
        EXPECT_TRUE(systemPackets(*device, wait.code).empty());

        // Stopped while it waits for its turn behind another exchange of
        // the same kind, it ends at once too, and sends nothing.
        const kl::parts::StopToken firstStop = kl::parts::StopToken::stoppable();
        auto first = std::async(std::launch::async, [&] { return wait.run(firstStop); });
        ASSERT_TRUE(waitUntil([&] { return !systemPackets(*device, wait.code).empty(); }));
        const std::size_t sentByFirst = systemPackets(*device, wait.code).size();
        EXPECT_FALSE(wait.run(stop));
        EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << "it did not wait for the first to end";
        firstStop.requestStop();
        ASSERT_EQ(first.wait_for(std::chrono::milliseconds(EXPECTED_WITHIN_MS)), std::future_status::ready);
        comm->identify();
        ASSERT_TRUE(waitUntil([&] { return systemPackets(*device, SYS_COMMAND_IDENTIFY).size() >= 2; }));
        EXPECT_LE(systemPackets(*device, wait.code).size(), sentByFirst + 1) << "the first's one on its way at most";
    }
}
