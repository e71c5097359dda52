/*
 * Drives BlockReader with a scripted device that answers each chunk request at once by putting
 * datagrams into the ReplyMailbox the reader waits on. Reads therefore need no network, and no
 * time beyond the short per-attempt wait. Each case changes one BlockReadPolicy setting and fixes
 * the offsets the reader asks for, whether it succeeds, its error and its log line. The cases
 * cover bad CRCs, replies for another block, wrong offsets, duplicates, a size cap and silence.
 * Further tests cover a missing sender, a closed mailbox, and the mailbox's bounded order and its
 * wake-up on close.
 */
#include "common/parts/blockreader.h"
#include "common/parts/commanddatapacket.h"
#include "common/parts/commanddatarequest.h"
#include "common/parts/icommandsender.h"
#include "common/parts/packetheader.h"
#include "common/parts/replymailbox.h"
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using kl::parts::BlockReader;
using kl::parts::BlockReadFailure;
using kl::parts::BlockReadPolicy;
using kl::parts::ReplyMailbox;
using Datagram = std::vector<unsigned char>;

namespace {

constexpr uint32_t Code = SYS_COMMAND_READ_FLASH;
// With this chunk size a 250-byte block comes as 100, 100 and 50 bytes, then the empty final
// chunk.
constexpr uint32_t ChunkSize = 100;
// Offset carried by the empty final chunk and expected back as finalOffset; it differs from any
// block size used, so the check shows the field is passed through.
constexpr uint32_t FinalOffset = 77;

Datagram bytesOf(const CommandBase& packet)
{
    return Datagram(packet.buffer(), packet.buffer() + packet.bufferSize());
}

// The reply a device gives to a request at `offset` of `block`: a chunk of
// up to ChunkSize bytes, or the final empty chunk past the end.
Datagram chunkAt(const QByteArray& block, uint32_t offset, uint32_t code = Code)
{
    // Past the end the piece is empty, and the packet carries FinalOffset instead of the requested
    // offset, which marks the end of the block.
    const QByteArray piece = offset < uint32_t(block.size()) ? block.mid(int(offset), int(ChunkSize)) : QByteArray();
    CommandDataPacket reply(code, piece.isEmpty() ? FinalOffset : offset, piece);
    reply.setRequestId(REQUEST_ID_CHUNKED_READ);
    return bytesOf(reply);
}

// A chunk with the data of `offset` whose offset field claims another.
Datagram chunkClaiming(const QByteArray& block, uint32_t offset, uint32_t claimed)
{
    CommandDataPacket reply(Code, claimed, block.mid(int(offset), int(ChunkSize)));
    reply.setRequestId(REQUEST_ID_CHUNKED_READ);
    return bytesOf(reply);
}

Datagram damaged(Datagram reply)
{
    reply.back() ^= 0xFF;  // the CRC no longer matches
    return reply;
}

// A device that answers every request at once, through the mailbox, with
// the replies its script gives for the request's number and offset.
class ScriptedDevice : public kl::ICommandSender
{
public:
    using Script = std::function<std::vector<Datagram>(int request, uint32_t offset)>;

    ScriptedDevice(ReplyMailbox& mailbox, Script script) : m_mailbox(mailbox), m_script(std::move(script)) {}

    bool sendCommand(const CommandBase* packet) override
    {
        const uint32_t offset = static_cast<const CommandDataRequest*>(packet)->offset();
        offsets.push_back(offset);
        // Requests are numbered from 0 in send order, so a script can single out the second
        // request (n == 1), which asks for offset 100.
        for (const Datagram& reply : m_script(int(offsets.size()) - 1, offset))
            m_mailbox.put(reply);
        return true;
    }

    std::vector<uint32_t> offsets;

private:
    ReplyMailbox& m_mailbox;
    Script m_script;
};

QByteArray block(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 13 + 5);
    return bytes;
}

BlockReadPolicy fastPolicy()
{
    BlockReadPolicy policy;
    policy.code = Code;
    // Two attempts of 20 ms keep the silence case short: it asks twice and then gives up.
    policy.attempts = 2;
    policy.waitPerAttempt = std::chrono::milliseconds(20);
    return policy;
}

}  // namespace

TEST(BlockReader, PolicyDecidesWhatARefusedReplyDoes)
{
    const QByteArray data = block(250);  // chunks at 0, 100, 200, then the end
    auto clean = [&data](int, uint32_t offset) { return std::vector<Datagram>{chunkAt(data, offset)}; };
    struct Case
    {
        const char* name;
        std::function<void(BlockReadPolicy&)> tweak;
        ScriptedDevice::Script script;
        bool ok;
        QString error;
        std::vector<uint32_t> offsets;  // asked for, in order
        const char* logLine;
    };
    const std::vector<uint32_t> straight{0, 100, 200, 250};
    const Case cases[] = {
        {"clean read", nullptr, clean, true, "", straight, ""},
        {"bad crc asked again",
         [](BlockReadPolicy& p) { p.crcError = BlockReadPolicy::CrcError::RequestAgain; },
         [&](int n, uint32_t offset) {
             // Only the second request's reply is damaged, so after its retry at offset 100 the
             // read goes on: 0, 100, 100, 200, 250.
             return std::vector<Datagram>{n == 1 ? damaged(chunkAt(data, offset)) : chunkAt(data, offset)};
         },
         true, "", {0, 100, 100, 200, 250}, "Invalid crc32. Should be"},
        {"bad crc ends the read",
         [](BlockReadPolicy& p) { p.crcError = BlockReadPolicy::CrcError::Fail; },
         [&](int n, uint32_t offset) {
             return std::vector<Datagram>{n == 1 ? damaged(chunkAt(data, offset)) : chunkAt(data, offset)};
         },
         false, "Invalid CRC32", {0, 100}, "Invalid crc32. Should be"},
        {"other block ignored", nullptr,
         [&](int n, uint32_t offset) {
             std::vector<Datagram> replies;
             // The first batch holds a chunk of another block, which the default policy drops, and
             // then the right chunk, so no extra request is made.
             if (n == 0)
                 replies.push_back(chunkAt(data, offset, SYS_COMMAND_READ_FPGA));
             replies.push_back(chunkAt(data, offset));
             return replies;
         },
         true, "", straight, ""},
        {"other block ends the read",
         [](BlockReadPolicy& p) { p.otherCode = BlockReadFailure{"Wrong block", "Invalid response"}; },
         [&](int, uint32_t offset) { return std::vector<Datagram>{chunkAt(data, offset, SYS_COMMAND_READ_FPGA)}; },
         false, "Invalid response", {0}, "Wrong block"},
        {"chunk at another offset asked again", nullptr,
         [&](int n, uint32_t offset) {
             // The reply to the request at 100 claims offset 101; the log line shows both numbers,
             // and the reader asks for 100 again.
             return std::vector<Datagram>{n == 1 ? chunkClaiming(data, offset, offset + 1) : chunkAt(data, offset)};
         },
         true, "", {0, 100, 100, 200, 250}, "Unexpected data chunk received offset 101 size 100 requested offset 100"},
        {"chunk at another offset taken without the check",
         [](BlockReadPolicy& p) { p.offsetMustMatchRequest = false; },
         [&](int n, uint32_t offset) {
             return std::vector<Datagram>{n == 1 ? chunkClaiming(data, offset, offset + 1) : chunkAt(data, offset)};
         },
         true, "", {0, 100, 200, 250}, ""},
        {"copies are duplicates, each seen",
         [](BlockReadPolicy& p) { p.maxRefusedInARow = 3; },
         [&](int, uint32_t offset) { return std::vector<Datagram>(3, chunkAt(data, offset)); },
         true, "", straight, "Duplicated data offset received!"},
        {"duplicates in a row end the read",
         [](BlockReadPolicy& p) {
             p.maxRefusedInARow = 10;
             p.tooManyRefused = {"Too many bad chunks", "Read-back failed"};
         },
         [&](int n, uint32_t offset) { return std::vector<Datagram>(n == 0 ? 11 : 0, chunkAt(data, offset)); },
         false, "Read-back failed", {0, 100}, "Too many bad chunks"},
        {"size cap",
         [](BlockReadPolicy& p) {
             // After the first 100 bytes, a second chunk would bring the total to 200, past 150,
             // so the read stops there and offset 200 is never asked for.
             p.maxSize = 150;
             p.tooLarge = {"Block exceeds 150 bytes", "Too large"};
         },
         clean, false, "Too large", {0, 100}, "Block exceeds 150 bytes"},
        {"silence", [](BlockReadPolicy& p) { p.timeout.logLine = "Timed out"; },
         [](int, uint32_t) { return std::vector<Datagram>(); }, false, "No response from device", {0, 0}, "Timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockReadPolicy policy = fastPolicy();
        if (c.tweak)
            c.tweak(policy);
        ReplyMailbox mailbox;
        ScriptedDevice device(mailbox, c.script);
        LogCapture log;
        QByteArray read;
        const BlockReader::Result result = BlockReader(&device, mailbox, policy).read(read);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.error.toStdString(), c.error.toStdString());
        EXPECT_EQ(device.offsets, c.offsets);
        if (c.ok) {
            EXPECT_EQ(read, data);
            EXPECT_EQ(result.finalOffset, FinalOffset);
        } else {
            // For example, the size cap case keeps only the 100 bytes of chunk 0, which must equal
            // the block's first 100 bytes.
            EXPECT_EQ(read, data.left(read.size()));  // what was accepted stays
        }
        if (*c.logLine) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.logLine))) << log.messages().join('\n').toStdString();
        }
    }
}

TEST(BlockReader, NoLinkAndAClosedMailboxEndAtOnce)
{
    BlockReadPolicy policy;
    policy.code = Code;
    // An hour-long wait would hang the test, so passing shows that both cases end without waiting.
    policy.waitPerAttempt = std::chrono::hours(1);
    ReplyMailbox mailbox;
    QByteArray read;
    // A null sender fails before anything is sent.
    EXPECT_EQ(BlockReader(static_cast<kl::ICommandSender*>(nullptr), mailbox, policy).read(read).error, QStringLiteral("Not connected to the device"));

    int sent = 0;
    // A callable stands in for the sender here; it counts sends and always reports success.
    auto send = [&sent](const CommandBase&) { return ++sent > 0; };
    mailbox.close();
    // The closed mailbox ends the read after the first send instead of waiting or retrying.
    EXPECT_EQ(BlockReader(send, mailbox, policy).read(read).error, QStringLiteral("No response from device"));
    EXPECT_EQ(sent, 1);
}

TEST(ReplyMailbox, KeepsRepliesInOrderUpToItsBound)
{
    ReplyMailbox mailbox;
    // Puts two more replies than the bound holds, numbered from 0.
    for (unsigned char i = 0; i < ReplyMailbox::MAX_QUEUED + 2; ++i)
        mailbox.put(Datagram{i});
    Datagram reply;
    for (unsigned char i = 2; i < ReplyMailbox::MAX_QUEUED + 2; ++i) {
        ASSERT_TRUE(mailbox.take(std::chrono::milliseconds(0), reply));
        EXPECT_EQ(reply, Datagram{i});  // the two oldest made room
    }
    // A zero timeout returns at once on the now empty mailbox.
    EXPECT_FALSE(mailbox.take(std::chrono::milliseconds(0), reply));

    mailbox.put(Datagram{1});
    mailbox.clear();
    EXPECT_FALSE(mailbox.take(std::chrono::milliseconds(0), reply));
}

TEST(ReplyMailbox, CloseWakesAWaiterForGood)
{
    ReplyMailbox mailbox;
    bool taken = true;
    std::thread waiter([&] {
        Datagram reply;
        taken = mailbox.take(std::chrono::hours(1), reply);
    });
    // Whether close runs before or after the waiter starts waiting, take must return false.
    mailbox.close();
    waiter.join();  // would hang for an hour without the wake-up
    EXPECT_FALSE(taken);
    // After close, the reply put here is not delivered, and take returns false at once despite the
    // hour-long timeout.
    mailbox.put(Datagram{1});
    Datagram reply;
    EXPECT_FALSE(mailbox.take(std::chrono::hours(1), reply));
}
