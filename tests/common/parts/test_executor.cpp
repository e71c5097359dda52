/*
 * Runs CommandExecutor against the simulated device over the live link that LinkFixture starts. An
 * executor works on a copy of the caller's packet. It gives the copy the next request id unless
 * told to keep the packet's fixed id, and sends it. It then waits over a number of periods for a
 * reply carrying that id. The tests check consecutive ids, a silent device's timing and single
 * send, late replies with an error status, refusals without a sender or receiver, and how its own
 * reply is picked out of replies the caller hands over.
 */
#include "common/parts/commandexecutor.h"
#include "common/parts/commandsetip.h"
#include "common/parts/commandsimplepacket.h"
#include "tests/support/devicebarrier.h"
#include "tests/support/linktestsupport.h"
#include "common/parts/packetheader.h"
#include "tests/support/testprinters.h"

using kl::parts::CommandExecutor;

namespace {
class ExecutorTest : public LinkFixture
{
};
}  // namespace

TEST_F(ExecutorTest, AnsweredExchangeReturnsTrueWithConsecutiveIds)
{
    startLink();
    CommandSimplePacket load(SYS_COMMAND_LOAD_PRESET, 2);
    // After the packet come whether to assign a fresh id, the number of wait periods and each
    // period's length in milliseconds.
    CommandExecutor first(load, true, 10, 200);
    CommandExecutor second(load, true, 10, 200);
    EXPECT_GE(first.requestId(), EXECUTOR_REQUEST_ID_FIRST);
    // Ids are taken at construction, so two executors built in a row get consecutive ones.
    EXPECT_EQ(second.requestId(), first.requestId() + 1);
    EXPECT_EQ(load.requestId(), 0u);  // the caller's packet is untouched
    ASSERT_TRUE(first.execute(comm.get(), comm->udpServer()));
    // The reply echoes the request id at byte 10, which must be this executor's id.
    EXPECT_EQ(kl::parts::readU32(first.response().data() + 10), first.requestId());
}

TEST_F(ExecutorTest, SilentDeviceTimesOutAfterAllPeriodsWithOneSend)
{
    startLink();
    device->setSilent(true);
    CommandSimplePacket erase(SYS_COMMAND_ERASE_PRESET, 1);
    CommandExecutor executor(erase, true, 10, 20);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(executor.execute(comm.get(), comm->udpServer()));
    // Ten periods of 20 ms: the call returns only after about 200 ms, checked with a little slack.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(190));
    // A later request, once the device has taken it, shows that nothing
    // sent before it is still on its way.
    CommandExecutor marker(erase, true, 1, 1);
    EXPECT_FALSE(marker.execute(comm.get(), comm->udpServer()));
    const auto seen = [this](uint32_t id) {
        const devsim::DeviceStats stats = device->stats();
        return std::count(stats.requestIds.begin(), stats.requestIds.end(), id);
    };
    ASSERT_TRUE(waitUntil([&] { return seen(marker.requestId()) == 1; }));
    // The silent device received the original request exactly once, so no period sent it again.
    EXPECT_EQ(seen(executor.requestId()), 1);
}

TEST_F(ExecutorTest, LateReplyWithinTheWaitAndErrorStatusStillCount)
{
    startLink();
    // Delayed past the first two periods; carries an error status, which
    // the executor does not examine.
    device->addFault({devsim::Fault::Kind::Delay, SYS_COMMAND_ERASE_PRESET, 0, 1, 50});
    device->addFault({devsim::Fault::Kind::ErrorStatus, SYS_COMMAND_ERASE_PRESET, 0, 1, 0, 0x01});
    CommandSimplePacket erase(SYS_COMMAND_ERASE_PRESET, 1);
    // The 50 ms delay falls within ten periods of 20 ms, so the reply is still taken and the
    // request is sent only once.
    CommandExecutor executor(erase, true, 10, 20);
    EXPECT_TRUE(executor.execute(comm.get(), comm->udpServer()));
    EXPECT_EQ(systemCommandsIn(settleDevice(*device), SYS_COMMAND_ERASE_PRESET), 1);
}

TEST_F(ExecutorTest, KeepsTheFixedIdWithoutAssignment)
{
    startLink();
    CommandSetIP setIp(0x0A000005);
    // Passing false keeps the packet's own fixed id.
    CommandExecutor executor(setIp, false, 10, 100);
    EXPECT_EQ(executor.requestId(), REQUEST_ID_SET_IP);
    EXPECT_TRUE(executor.execute(comm.get(), comm->udpServer()));
    EXPECT_EQ(device->stats().newAddress.value_or(0), 0x0A000005u);
}

TEST_F(ExecutorTest, RefusesWithoutSenderOrReceiverAndZeroPeriodsReturnAtOnce)
{
    startLink();
    CommandSimplePacket load(SYS_COMMAND_LOAD_PRESET, 0);
    CommandExecutor noSender(load, true, 10, 100);
    EXPECT_FALSE(noSender.execute(nullptr, comm->udpServer()));
    CommandExecutor noReceiver(load, true, 10, 100);
    EXPECT_FALSE(noReceiver.execute(comm.get(), nullptr));
    // With zero periods the packet goes out but there is no wait, so the call fails at once.
    CommandExecutor zero(load, true, 0, 100);
    EXPECT_FALSE(zero.execute(comm.get(), comm->udpServer()));
    // Sent by the zero-period one alone; the barrier counts a second one
    // still on its way too.
    EXPECT_EQ(systemCommandsIn(settleDevice(*device), SYS_COMMAND_LOAD_PRESET), 1);
}

TEST_F(ExecutorTest, OverHandedRepliesOnlyTheOneWithItsIdIsTaken)
{
    startLink();
    // The caller hands over every reply of the device, its own
    // acknowledgement and a reply under another id.
    auto replies = std::make_shared<kl::parts::ReplyMailbox>();
    // The lambda holds the shared mailbox, which therefore lives as long as the connection; the
    // connection is disconnected at the end.
    auto connection = comm->udpServer()->messageReceived.connect(
        [replies](const std::string&, const std::vector<unsigned char>& data) { replies->put(data); });
    CommandSimplePacket load(SYS_COMMAND_LOAD_PRESET, 1);
    CommandExecutor executor(load, true, 10, 100);
    std::vector<uint8_t> other = devsim::makePacket(22, 5, 7, 4);
    // Carries the same command code, so it differs from the awaited reply only by its request id.
    devsim::put32(&other[18], SYS_COMMAND_LOAD_PRESET);
    device->sendRaw(other, "127.0.0.1");
    EXPECT_TRUE(executor.execute(comm.get(), *replies));
    EXPECT_EQ(kl::parts::readU32(executor.response().data() + 10), executor.requestId());

    // Only replies under other ids: no answer.
    device->setSilent(true);
    CommandExecutor unanswered(load, true, 3, 50);
    device->sendRaw(other, "127.0.0.1");
    EXPECT_FALSE(unanswered.execute(comm.get(), *replies));
    // A failed exchange leaves the response empty.
    EXPECT_TRUE(unanswered.response().empty());
    connection.disconnect();
}
