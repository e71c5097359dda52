/*
 * Checks the command packets byte for byte and the reply readers against datagrams cut to their
 * edges. Each packet case builds a fresh command and compares its whole buffer with a listed byte
 * string. Further tests pin down how parameter addresses are packed, that a copied packet is
 * independent of the original, and how each reply reader treats datagrams that are too short, too
 * long or announce more data than they hold.
 */
#include "common/parts/commanddatapacket.h"
#include "common/parts/commanddatarequest.h"
#include "common/parts/commandpoll.h"
#include "common/parts/commandsetip.h"
#include "common/parts/commandsetparameter.h"
#include "common/parts/commandsimplepacket.h"
#include "common/parts/commandsystem.h"
#include "common/parts/devicereplies.h"
#include "common/parts/packetheader.h"
#include "tests/support/devicetestsupport.h"
#include "tests/support/testprinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> bytesOf(const CommandBase& packet)
{
    // Copies every byte of the packet's buffer, so comparisons cover the full length and not only
    // the fields a reader would look at.
    return std::vector<unsigned char>(packet.buffer(), packet.buffer() + packet.bufferSize());
}

struct PacketCase
{
    const char* name;
    // A factory rather than a built packet, so each case constructs its own command inside the
    // loop.
    std::function<std::unique_ptr<CommandBase>()> make;
    // Space-separated hex pairs in wire order; multi-byte fields are little-endian, e.g. the
    // set-ip address 0xC0A8010A ends the packet as 0A 01 A8 C0.
    const char* bytes;
};

}  // namespace

TEST(Packets, EveryPacketClassByteForByte)
{
    // For the data packets the word at offset 14 counts the bytes after the first 18: 16 for the
    // 34-byte empty packet, 19 (0x13) for the 37-byte "abc" one. The float case's address is
    // 0x40000000 | 32<<24 | 5<<16 | 2<<8 | 2 = 0x60050202, sent as 02 02 05 60, and 1.0f is
    // 0x3F800000, sent as 00 00 80 3F.
    const PacketCase cases[] = {
        {"keep-alive", [] { return std::make_unique<CommandPoll>(); },
         "00 5A 01 00 00 01 01 00 00 00 00 00 00 00 12 00 00 00"},
        {"discovery poll", [] { return std::make_unique<CommandPoll>(CommandPoll::DISCOVERY_LENGTH); },
         "00 5A 01 00 00 01 01 00 00 00 00 00 00 00 00 00 00 00"},
        {"set ip 192.168.1.10", [] { return std::make_unique<CommandSetIP>(0xC0A8010A); },
         "00 5A 01 00 00 01 07 00 00 00 EF FF FF FF 0A 01 A8 C0"},
        {"system status", [] { return std::make_unique<CommandSystem>(SYS_COMMAND_STATUS); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 04 00 00 00 01 00 00 00"},
        {"set group", [] { return std::make_unique<CommandSystem>(SYS_COMMAND_SET_GROUP); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 04 00 00 00 1D 00 00 FF"},
        {"load preset 3", [] { return std::make_unique<CommandSimplePacket>(SYS_COMMAND_LOAD_PRESET, 3); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 00 00 00 00 0E 00 00 00 03 00 00 00"},
        {"data request", [] { return std::make_unique<CommandDataRequest>(SYS_COMMAND_UPLOAD_PRESET, 0x10, 200000); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 00 00 00 00 09 00 00 00 10 00 00 00 40 0D 03 00"},
        {"empty data packet", [] { return std::make_unique<CommandDataPacket>(SYS_COMMAND_DOWNLOAD_PRESET, 5, QByteArray()); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 10 00 00 00 08 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00"},
        // CRC-32 of "abc" is 0x352441C2.
        {"data packet abc", [] { return std::make_unique<CommandDataPacket>(SYS_COMMAND_STORE_PRESET, 2, QByteArray("abc")); },
         "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 13 00 00 00 0D 00 00 00 02 00 00 00 03 00 00 00 C2 41 24 35 61 62 63"},
        // Output 0 (channel 32), PEQ node 5, band 2, Q (param 2), value 1.0f.
        {"set parameter float",
         [] { return std::make_unique<CommandSetParameter>(makeParameterAddress(1, 32, 5, 2, 2), 1.0f); },
         "00 5A 01 00 00 01 06 00 00 00 00 00 00 00 00 00 00 00 02 02 05 60 00 00 80 3F"},
        {"set routing mask",
         [] { return std::make_unique<CommandSetParameter>(makeParameterAddress(1, 33, 9, 0, 0), uint32_t(1) << 3); },
         "00 5A 01 00 00 01 06 00 00 00 00 00 00 00 00 00 00 00 00 00 09 61 08 00 00 00"},
    };
    for (const PacketCase& c : cases) {
        // Labels any failure inside this iteration with the case name, since all cases share one
        // expectation line.
        SCOPED_TRACE(c.name);
        const auto packet = c.make();
        EXPECT_EQ(bytesOf(*packet), hex(c.bytes));
    }
}

TEST(Packets, ParameterAddressMasksChannelAndParamOnly)
{
    // Channel bits past the sixth would spill into the access bits.
    EXPECT_EQ(makeParameterAddress(0, 64, 0, 0, 0), 0x00000000u);
    // 0x80 masks to channel 0, so only the access bit at 1<<30 remains.
    EXPECT_EQ(makeParameterAddress(1, 0x80, 0, 0, 0), 0x40000000u);
    // Param keeps its low 8 bits: 0x1FF becomes 0xFF and does not reach the band byte.
    EXPECT_EQ(makeParameterAddress(0, 0, 0, 0, 0x1FF), 0xFFu);
    // 0x40000000 | 0x3F000000 | 0x0C0000 | 0xFF00 | 0x06 gives 0x7F0CFF06: every field at its
    // largest in-range value with no overlap.
    EXPECT_EQ(makeParameterAddress(1, 0x3F, 12, 255, 6), 0x7F0CFF06u);
}

TEST(Packets, CopyOwnsItsBufferAndRequestIdIsWritable)
{
    CommandSetParameter original(0x12345678, 2.5f);
    CommandSetParameter copy(original);
    copy.setRequestId(0x10002);
    copy.setValue(7.0f);
    EXPECT_NE(copy.buffer(), original.buffer());
    EXPECT_EQ(original.requestId(), 0u);
    EXPECT_EQ(original.value(), 2.5f);
    EXPECT_EQ(copy.value(), 7.0f);
    EXPECT_EQ(copy.address(), 0x12345678u);
    // Request id 0x10002 is stored little-endian from offset 10 as 02 00 01 00, so byte 10 is 0x02
    // and byte 12 is 0x01.
    EXPECT_EQ(bytesOf(copy)[10], 0x02);
    EXPECT_EQ(bytesOf(copy)[12], 0x01);
}

TEST(Packets, ReplyReadersStayInsideTheDatagram)
{
    using namespace kl::parts;
    // Status reply of 30 bytes carries the reset status; of 26 it does not.
    std::vector<unsigned char> status = hex(
        "00 5A 01 00 00 01 05 00 00 00 07 00 00 00 0C 00 00 00 01 00 00 00 18 00 00 00 00 02 00 00");
    DeviceStatusReply statusReply;
    ASSERT_TRUE(readDeviceStatusReply(status, statusReply));
    EXPECT_EQ(statusReply.status, 0x18u);
    EXPECT_TRUE(statusReply.hasResetStatus);
    EXPECT_EQ(statusReply.resetStatus, 0x200u);
    // Cut to 26 bytes, the status word at offset 22 is still whole but the reset status at 26 is
    // gone, so the read succeeds with hasResetStatus false.
    status.resize(26);
    ASSERT_TRUE(readDeviceStatusReply(status, statusReply));
    EXPECT_FALSE(statusReply.hasResetStatus);
    // One byte short of the status word, so the whole read fails.
    status.resize(25);
    EXPECT_FALSE(readDeviceStatusReply(status, statusReply));

    // Levels: a count larger than the entries present reads only those.
    std::vector<unsigned char> levels = hex(
        "00 5A 01 00 00 01 05 00 00 00 00 00 00 00 00 00 00 00 10 00 00 00 05 00 00 00 20 00 00 00 00 00 80 3F");
    ChannelLevelsReply levelsReply;
    // The count word at 22 says 5, but 34 bytes hold only one 8-byte entry (channel 0x20, then
    // 1.0f), and only that entry is returned.
    ASSERT_TRUE(readChannelLevelsReply(levels, levelsReply));
    EXPECT_EQ(levelsReply.count, 5);
    ASSERT_EQ(levelsReply.levels.size(), 1u);
    EXPECT_EQ(levelsReply.levels[0].first, 32u);
    EXPECT_EQ(levelsReply.levels[0].second, 1.0f);
    levels.resize(26);
    // A count that reads as negative must give no entries rather than a huge loop.
    kl::parts::writeU32(levels.data() + 22, 0xFFFFFFFF);  // count -1
    ASSERT_TRUE(readChannelLevelsReply(levels, levelsReply));
    EXPECT_TRUE(levelsReply.levels.empty());

    // A data reply whose size announces more than the datagram holds.
    CommandDataPacket packet(SYS_COMMAND_UPLOAD_PRESET, 0, QByteArray("hello"));
    std::vector<unsigned char> data = bytesOf(packet);
    DataReply chunk;
    ASSERT_TRUE(readDataReply(data, chunk));
    EXPECT_EQ(chunk.size, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data), chunk.size), "hello");
    // The 39-byte packet is now 38 bytes, one short of the 5 data bytes its size field announces.
    data.pop_back();
    EXPECT_FALSE(readDataReply(data, chunk));
    // Its head is still read, with only the data that arrived.
    ASSERT_TRUE(readDataReplyHead(data, chunk));
    EXPECT_EQ(chunk.size, 5u);
    EXPECT_EQ(chunk.available, 4u);
    // A size near the 32-bit maximum must be refused rather than wrapping around when added to the
    // data offset.
    kl::parts::writeU32(data.data() + PacketOffset::DataSize, 0xFFFFFFF0);
    EXPECT_FALSE(readDataReply(data, chunk));
    // 33 bytes is one short of the 34 at which the data begins, so even the head is refused.
    data.resize(33);
    EXPECT_FALSE(readDataReplyHead(data, chunk));

    // The routing fields of any reply, and the head of a system reply.
    ReplyTag tag;
    SystemReplyHead head;
    data.resize(22);
    // A tag needs 14 bytes, through the word at offset 10; the kind word is read from offset 6.
    ASSERT_TRUE(readReplyTag(data, tag));
    EXPECT_EQ(tag.kindWord, 5u);
    // The system code sits at offset 18, so 22 bytes are the least a system head accepts.
    ASSERT_TRUE(readSystemReplyHead(data, head));
    EXPECT_EQ(head.code, SYS_COMMAND_UPLOAD_PRESET);
    data.resize(21);
    EXPECT_FALSE(readSystemReplyHead(data, head));
    data.resize(14);
    EXPECT_TRUE(readReplyTag(data, tag));
    data.resize(13);
    EXPECT_FALSE(readReplyTag(data, tag));

    // A poll reply whose name fills its 16 bytes has no NUL.
    std::vector<unsigned char> poll(50, 0);
    // The name fills offsets 18 to 33 with no terminator, so the reader must stop at 16 bytes; the
    // device type follows at 34.
    for (int i = 0; i < 16; ++i)
        poll[18 + i] = static_cast<unsigned char>('A' + i);
    poll[34] = 3;
    PollReply pollReply;
    ASSERT_TRUE(readPollReply(poll, pollReply));
    EXPECT_EQ(pollReply.name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(pollReply.deviceType, 3u);
    // A NUL at offset 22 ends the name after four characters.
    poll[18 + 4] = 0;
    ASSERT_TRUE(readPollReply(poll, pollReply));
    EXPECT_EQ(pollReply.name, "ABCD");
    // Only exactly 50 bytes make a poll reply.
    for (std::size_t size : {38, 49, 51}) {
        poll.resize(size);
        EXPECT_FALSE(readPollReply(poll, pollReply)) << size;
    }
}
