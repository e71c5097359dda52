// Every command of the device communicator and of the group channel, byte
// for byte as the simulated device receives it; runs inside a test
// namespace.
#include "common/parts/commandsetparameter.h"
#include "tests/support/devicebarrier.h"
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/parts/tlnettestsupport.h"
#include "trellane/parts/groupcommunicator.h"

#include <functional>

using tl::DeviceCommunicator;

namespace {

using Bytes = std::vector<unsigned char>;

// The packets logged, discovery polls left out.
std::vector<Bytes> received(const std::vector<devsim::LoggedPacket>& logged)
{
    // Packets are kept in the order they were logged, and the byte comparisons below depend on
    // that order.
    std::vector<Bytes> packets;
    // A packet counts as a discovery poll when the 32-bit word starting at byte 6 equals KindPoll.
    // Every other packet is copied whole.
    for (const devsim::LoggedPacket& packet : logged)
        if (devsim::get32(&packet.bytes[6]) != devsim::KindPoll)
            packets.push_back(packet.bytes);
    return packets;
}

// The packets the device received since the last reset or barrier,
// discovery polls left out.
std::vector<Bytes> received(devsim::SimulatedDevice& device)
{
    // This reads the device's log as it stands. Callers that need a complete record settle the
    // device with a barrier first.
    return received(device.receivedPackets());
}

}  // namespace

// The second constructor argument is true here. The polling test below passes false and receives a
// request that nothing in the test sent.
TEST_F(DeviceLinkTest, EveryFireAndForgetCommandByteForByte)
{
    DeviceCommunicator comm(QStringLiteral("10.0.0.2"), true, links());
    // Each case pairs a label for failure messages, the call to make, and the single packet
    // expected, written as hex text for hex().
    const struct
    {
        const char* name;
        std::function<void()> send;
        const char* bytes;
    } cases[] = {
        {"identify", [&] { comm.identify(); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 04 00 00 00 16 00 00 00"},
        {"status", [&] { comm.requestStatus(); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 04 00 00 00 01 00 00 00"},
        {"power on", [&] { comm.setPower(true); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 04 00 00 00 02 00 00 00"},
        {"power off", [&] { comm.setPower(false); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 04 00 00 00 03 00 00 00"},
        {"load preset 5", [&] { comm.loadPreset(5); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 00 00 00 00 0E 00 00 00 05 00 00 00"},
        {"group 0", [&] { comm.setGroup(0); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 00 00 00 00 1D 00 00 FF 00 00 00 00"},
        {"group 3", [&] { comm.setGroup(3); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 00 00 00 00 1D 00 00 FF 03 00 00 00"},
        {"output 0 gain -6 dB", [&] { comm.setParameter(32, 2, -6.0f); },
         "00 5A 01 00 00 01 06 00 00 00 00 00 00 00 00 00 00 00 00 00 02 60 00 00 C0 C0"},
        {"output 1 PEQ band 2 Fc 3.5", [&] { comm.setBandParameter(33, 5, 2, 1, 3.5f); },
         "00 5A 01 00 00 01 06 00 00 00 00 00 00 00 00 00 00 00 01 02 05 61 00 00 60 40"},
        {"output 0 route mask 0x15", [&] { comm.setIntParameter(32, 9, 0x15); },
         "00 5A 01 00 00 01 06 00 00 00 00 00 00 00 00 00 00 00 00 00 09 60 15 00 00 00"},
        {"input 0 mixer input 2 mute", [&] { comm.setIntBandParameter(0, 1, 2, 1, 1); },
         "00 5A 01 00 00 01 06 00 00 00 00 00 00 00 00 00 00 00 01 02 01 40 01 00 00 00"},
    };
    // Each case's packets are those between the barrier before it and the
    // one after: a second packet still on its way is not overtaken.
    settleDevice(*device);
    for (const auto& c : cases) {
        c.send();
        // Exactly one packet must arrive per case. An extra packet or a missing one fails the case
        // just as a wrong byte does.
        EXPECT_EQ(received(settleDevice(*device)), std::vector<Bytes>{hex(c.bytes)}) << c.name;
    }
    // None of the sends in the table may leave the error flag set.
    EXPECT_FALSE(comm.hasError());
}

TEST_F(DeviceLinkTest, ANegativePresetIndexIsNeverSent)
{
    LogCapture log;
    DeviceCommunicator comm(QStringLiteral("10.0.0.2"), true, links());
    // The statistics are reset so that the count of load-preset commands reflects only this test's
    // calls.
    device->resetStats();
    comm.loadPreset(-1);
    // The identify follows the refused load on the same socket. Once anything has arrived, a load
    // sent before the identify would have arrived too.
    comm.identify();
    ASSERT_TRUE(waitUntil([&] { return !received(*device).empty(); }));
    // Only the identify may have been received.
    EXPECT_EQ(received(*device).size(), 1u);
    EXPECT_EQ(device->stats().systemCommands.count(SYS_COMMAND_LOAD_PRESET), 0u);
    EXPECT_TRUE(log.contains("Preset index -1 not sent to 10.0.0.2"));
}

TEST_F(DeviceLinkTest, PollingSendsTheStatusAndLevelRequestsOfTheCommandTable)
{
    // The statistics are reset before the communicator exists, so the first packet seen is one it
    // sent on its own.
    device->resetStats();
    DeviceCommunicator comm(QStringLiteral("10.0.0.2"), false, links());
    ASSERT_TRUE(waitUntil([&] { return !received(*device).empty(); }));
    EXPECT_EQ(received(*device).front(), hex("00 5A 01 00 00 01 05 00 00 00 00 00 00 00 04 00 00 00 10 00 00 00"));
}

TEST_F(DeviceLinkTest, TheGroupChannelReachesTheDevicesOfItsGroupOnly)
{
    // This puts the simulated device into group 3, so that the group channels below can reach it.
    DeviceCommunicator member(QStringLiteral("10.0.0.2"), true, links());
    member.setGroup(3);
    // Settling only after the device reports group 3 means every later packet is judged under the
    // new group.
    ASSERT_TRUE(waitUntil([&] { return device->group() == 3; }));
    settleDevice(*device);

    LogCapture log;
    tl::GroupCommunicator group3(QStringLiteral("10.255.255.255"), 3);
    // A channel for group 259 is expected to reach the group-3 device as well: both sends below
    // arrive there as the same bytes.
    tl::GroupCommunicator group259(QStringLiteral("10.255.255.255"), 259);
    // Each channel logs its own connection, so two matching lines are expected.
    EXPECT_EQ(log.messages().filter("Connected to: 10.255.255.255:13104").size(), 2);
    // Nothing goes out as they open: a marker on their way to the group,
    // sent after them, closes the record of both devices (and starts the
    // next one).
    const uint32_t opened = sendBroadcastMarker("10.255.255.255");
    // The record returned ends at the marker. It is empty only if opening the two channels sent
    // nothing.
    EXPECT_TRUE(received(awaitDeviceMarker(*device, opened)).empty());
    // Waiting on the stranger as well starts its record after the marker, so its counts below come
    // from the gain sends alone.
    awaitDeviceMarker(*stranger, opened);

    const CommandSetParameter gain(makeParameterAddress(1, 32, 2, 0, 0), -6.0f);
    const Bytes sent(gain.buffer(), gain.buffer() + gain.bufferSize());
    // The same command object is sent through both channels, one after the other.
    for (tl::GroupCommunicator* channel : {&group3, &group259})
        ASSERT_TRUE(channel->sendCommand(&gain));
    ASSERT_TRUE(waitUntil([&] { return received(*device).size() == 2; }));
    // The stranger is in another group. Its statistics count both packets as other-group, and its
    // record of received packets stays empty.
    ASSERT_TRUE(waitUntil([&] { return stranger->stats().otherGroupPackets == 2; }));
    Bytes expected = hex("03 5A 01 00 00 01 06 00 00 00 00 00 00 00 00 00 00 00 00 00 02 60 00 00 C0 C0");
    // Both arrivals must equal the one expected byte string.
    EXPECT_EQ(received(*device), (std::vector<Bytes>{expected, expected}));
    EXPECT_TRUE(received(*stranger).empty());
    // The caller's packet is left as it was.
    EXPECT_EQ(Bytes(gain.buffer(), gain.buffer() + gain.bufferSize()), sent);
}

TEST(GroupChannel, AnInvalidAddressLeavesAChannelWhoseSendsFail)
{
    LogCapture log;
    // 256 cannot be an octet of a dotted IPv4 address, so the socket fails to open. The channel is
    // still constructed, and its sends report failure.
    tl::GroupCommunicator group(QStringLiteral("10.255.255.256"), 1);
    const CommandSetParameter gain(makeParameterAddress(1, 32, 2, 0, 0), 0.0f);
    EXPECT_FALSE(group.sendCommand(&gain));
    EXPECT_TRUE(log.contains("Failed to open socket:"));
}
