/*
 * Tests UdpDeviceComm against a simulated device provided by LinkFixture. The tests cover
 * keep-alive timing, matching replies to requests by id, dropping error statuses, expiring
 * one-shot handlers, id wrap-around, standing subscriptions, handler exceptions, oversized
 * datagrams and destruction. Each test starts the link with startLink, sometimes with its own
 * keep-alive period, then drives the simulator through `device` and the communicator through
 * `comm`. roundTrip works as an ordering barrier: as the tests' own comments state, datagrams sent
 * before it are dispatched before its answer, so the checks that follow it see their effects. The
 * device's stats record keep-alives, discovery polls and the request ids it received.
 */
#include "common/parts/commandsystem.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/logcapture.h"
#include "common/parts/packetheader.h"
#include "common/parts/udpserver.h"
#include "tests/support/testprinters.h"

#include <boost/asio/ip/udp.hpp>

#include <atomic>
#include <mutex>

using kl::parts::UdpDeviceComm;

namespace {
// Adds nothing to LinkFixture; it gives these tests their own group name.
class CommTest : public LinkFixture
{
};
}  // namespace

TEST_F(CommTest, KeepAlivePollsWithLength18AtItsPeriod)
{
    startLink(std::chrono::milliseconds(100));
    // Eleven keep-alives are one sent at once plus ten sent on the 100 ms period.
    ASSERT_TRUE(waitUntil([this] { return device->stats().keepAlives >= 11; }));
    const devsim::DeviceStats stats = device->stats();
    EXPECT_EQ(stats.discoveryPolls, 0);  // every poll carried length 18
    // The first request id the device saw is 0.
    EXPECT_EQ(stats.requestIds.front(), 0u);
    // Ten periods after the first poll, which goes out at once.
    const std::vector<std::chrono::steady_clock::time_point> periodic(stats.keepAliveTimes.begin() + 1,
                                                                      stats.keepAliveTimes.begin() + 11);
    EXPECT_GE(meanIntervalMs(periodic), 95.0);
    // The 95 to 150 ms window around the 100 ms period allows for scheduling delay.
    EXPECT_LE(meanIntervalMs(periodic), 150.0);
}

TEST_F(CommTest, KeepAliveGoesOutAtOnceAndDestructionDoesNotWaitForIt)
{
    EXPECT_EQ(UdpDeviceComm::KEEP_ALIVE_PERIOD, std::chrono::milliseconds(2000));
    // A period far beyond the wait: only a poll sent at once can come
    // within it, and no second one can change the count meanwhile.
    startLink(std::chrono::minutes(1));
    ASSERT_TRUE(waitUntil([this] { return device->stats().keepAlives >= 1; }));
    const auto before = std::chrono::steady_clock::now();
    // Drops the fixture's reference; the elapsed time shows whether destruction waited for the
    // next poll.
    comm.reset();
    // Well under the period that a destructor waiting for the next poll
    // would take.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1500));
}

TEST_F(CommTest, RequestsAreMatchedToRepliesById)
{
    startLink();
    std::mutex mutex;
    std::vector<uint32_t> replies;
    CommandSystem first(SYS_COMMAND_STATUS);
    CommandSystem second(SYS_COMMAND_CHANNEL_RTA);
    auto record = [&](const std::vector<unsigned char>& reply) {
        std::lock_guard<std::mutex> lock(mutex);
        // Offsets 10 and 18 of the reply hold the request id and the command, so two requests
        // record {1, STATUS, 2, CHANNEL_RTA}.
        replies.push_back(kl::parts::readU32(reply.data() + 10));
        replies.push_back(kl::parts::readU32(reply.data() + 18));
    };
    comm->sendRequest(&first, record);
    comm->sendRequest(&second, record);
    // sendRequest assigns ids in the order of the calls and stores each id in its command.
    EXPECT_EQ(first.requestId(), 1u);
    EXPECT_EQ(second.requestId(), 2u);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return replies.size() == 4;
    }));
    EXPECT_EQ(comm->pendingRequestCount(), 0u);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(replies, (std::vector<uint32_t>{1, SYS_COMMAND_STATUS, 2, SYS_COMMAND_CHANNEL_RTA}));
}

TEST_F(CommTest, ErrorStatusIsDroppedAndLoggedAcceptedStatusesPass)
{
    startLink();
    LogCapture log;
    // Two ErrorStatus faults on status replies, one carrying 0x01 and one carrying 0x13, applied
    // to successive replies.
    device->addFault({devsim::Fault::Kind::ErrorStatus, SYS_COMMAND_STATUS, 0, 1, 0, 0x01});
    device->addFault({devsim::Fault::Kind::ErrorStatus, SYS_COMMAND_STATUS, 1, 1, 0, 0x13});
    std::atomic<int> calls{0};
    CommandSystem status(SYS_COMMAND_STATUS);
    comm->sendRequest(&status, [&](const std::vector<unsigned char>&) { ++calls; });
    // The 0x01 reply is logged as a communication error, and its handler is not called.
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Device communication error: 65541")); }));
    EXPECT_EQ(calls.load(), 0);
    // The dropped reply leaves the request pending.
    EXPECT_EQ(comm->pendingRequestCount(), 1u);  // still waiting for its reply
    comm->sendRequest(&status, [&](const std::vector<unsigned char>&) { ++calls; });  // status 0x13
    // A reply carrying 0x13 is accepted and reaches its handler.
    ASSERT_TRUE(waitUntil([&] { return calls.load() == 1; }));
}

TEST_F(CommTest, UnansweredOneShotHandlersExpireAndAreNeverCalledLate)
{
    startLink(std::chrono::milliseconds(50));
    device->setSilent(true);
    std::atomic<int> calls{0};
    CommandSystem status(SYS_COMMAND_STATUS);
    // A 30 ms limit on a silent device: the sweep that runs with the 50 ms keep-alive removes the
    // handler.
    comm->sendRequest(&status, [&](const std::vector<unsigned char>&) { ++calls; }, std::chrono::milliseconds(30));
    EXPECT_EQ(comm->pendingRequestCount(), 1u);
    ASSERT_TRUE(waitUntil([this] { return comm->pendingRequestCount() == 0; }));

    // A reply after its handler's time is up reaches nobody, swept or not.
    CommandSystem other(SYS_COMMAND_STATUS);
    const auto sent = std::chrono::steady_clock::now();
    comm->sendRequest(&other, [&](const std::vector<unsigned char>&) { ++calls; }, std::chrono::milliseconds(1));
    // Waits until the 1 ms limit has passed before the reply is sent, so the handler's time is
    // surely up.
    while (std::chrono::steady_clock::now() < sent + std::chrono::milliseconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A reply forged by hand, carrying the request id of the expired request, with the status
    // command at offset 18.
    std::vector<uint8_t> late = devsim::makePacket(30, 5, other.requestId(), 12);
    devsim::put32(&late[18], SYS_COMMAND_STATUS);
    device->sendRaw(late, "127.0.0.1");
    // The device answers again, so roundTrip can complete.
    device->setSilent(false);
    ASSERT_TRUE(roundTrip());  // the late reply was dispatched before this answer
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(CommTest, RequestIdsWrapBelowTheExecutorRange)
{
    startLink(std::chrono::milliseconds(20));  // each keep-alive also sweeps
    device->setSilent(true);
    CommandSystem status(SYS_COMMAND_STATUS);
    uint32_t highest = 0;
    for (uint32_t i = 0; i < COMM_REQUEST_ID_LAST; ++i) {
        // A zero limit lets the keep-alive sweep remove each handler, so the ids run through the
        // whole range while the device stays silent.
        comm->sendRequest(&status, [](const std::vector<unsigned char>&) {}, std::chrono::milliseconds(0));
        highest = std::max(highest, status.requestId());
    }
    // The highest id handed out is COMM_REQUEST_ID_LAST itself.
    EXPECT_EQ(highest, COMM_REQUEST_ID_LAST);
    ASSERT_TRUE(waitUntil([this] { return comm->pendingRequestCount() == 0; }));
    comm->sendRequest(&status, [](const std::vector<unsigned char>&) {});
    // After LAST, the next id starts again at COMM_REQUEST_ID_FIRST.
    EXPECT_EQ(status.requestId(), COMM_REQUEST_ID_FIRST);
    // At most two requests are pending: the new one and possibly one more.
    EXPECT_LE(comm->pendingRequestCount(), 2u);
}

TEST_F(CommTest, StandingHandlerSeesEveryReplyAndMayUnsubscribeItself)
{
    startLink();
    // The Duplicate fault makes the device send its status reply twice.
    device->addFault({devsim::Fault::Kind::Duplicate, SYS_COMMAND_STATUS, 0, 1});
    std::atomic<int> oneShot{0};
    std::atomic<int> standing{0};
    CommandSystem status(SYS_COMMAND_STATUS);
    UdpDeviceComm* link = comm.get();
    // A standing handler on id 1 that unsubscribes itself on its second call, from inside the
    // dispatch.
    comm->subscribe(1, [&standing, link](const std::vector<unsigned char>&) {
        if (++standing == 2)
            link->unsubscribe(1);
    });
    comm->sendRequest(&status, [&](const std::vector<unsigned char>&) { ++oneShot; });
    ASSERT_EQ(status.requestId(), 1u);
    // Both copies of the reply reach the standing handler; the one-shot handler is spent after the
    // first copy.
    ASSERT_TRUE(waitUntil([&] { return standing.load() == 2; }));
    device->addFault({devsim::Fault::Kind::Duplicate, SYS_COMMAND_STATUS, 0, 1});
    CommandSystem again(SYS_COMMAND_STATUS);
    again.setRequestId(1);
    // sendCommand reuses id 1 without a handler, so only the standing subscription could see its
    // duplicated answer.
    comm->sendCommand(&again);
    ASSERT_TRUE(roundTrip());  // both copies of the answer were dispatched before this one
    EXPECT_EQ(oneShot.load(), 1);   // the duplicate reached only the standing handler
    EXPECT_EQ(standing.load(), 2);  // nothing after it unsubscribed
}

TEST_F(CommTest, DestroyingWithPendingRequestsCallsNone)
{
    startLink();
    device->setSilent(true);
    std::atomic<int> calls{0};
    for (int i = 0; i < 5; ++i) {
        CommandSystem status(SYS_COMMAND_STATUS);
        comm->sendRequest(&status, [&](const std::vector<unsigned char>&) { ++calls; });
    }
    // Destruction with five unanswered requests must call none of their handlers.
    comm.reset();
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(CommTest, LastReferenceDroppedOnTheServiceThreadDoesNotJoinItself)
{
    startLink();
    device->setSilent(true);
    // Tells the test when the communicator is actually destroyed.
    std::weak_ptr<UdpDeviceComm> watch = comm;
    // The handler captures this holder, so the reference it holds lives as long as the handler
    // does.
    auto holder = std::make_shared<std::shared_ptr<UdpDeviceComm>>(comm);
    std::atomic<bool> ran{false};
    CommandSystem status(SYS_COMMAND_STATUS);
    comm->sendRequest(&status, [holder, &ran](const std::vector<unsigned char>&) {
        holder->reset();  // the last reference goes here, on the service thread
        ran = true;
    });
    // From here on, the holder captured by the handler is the only owner.
    comm.reset();
    // The reply comes only now that the handler holds the only reference.
    std::vector<uint8_t> reply = devsim::makePacket(30, 5, status.requestId(), 12);
    devsim::put32(&reply[18], SYS_COMMAND_STATUS);
    device->sendRaw(reply, "127.0.0.1");
    // The handler ran and the communicator was destroyed from the service thread without that
    // thread joining itself.
    ASSERT_TRUE(waitUntil([&] { return ran.load() && watch.expired(); }));
}

TEST(Comm, ConstructorReportsBadAddressAndTakenPort)
{
    // The constructor throws boost's system_error for an address it cannot parse.
    EXPECT_THROW(UdpDeviceComm("not-an-address", 13104), boost::system::system_error);
    auto first = UdpDeviceComm::create("127.0.0.1", 9, 0);
    // The third argument is the local port: port 0 gets a free one, and binding a second
    // communicator to that same port throws.
    EXPECT_THROW(UdpDeviceComm::create("127.0.0.1", 9, first->udpServer()->localPort()), boost::system::system_error);
}

TEST_F(CommTest, AThrowingHandlerIsLoggedAndTheNextReplyStillArrives)
{
    startLink();
    LogCapture log;
    CommandSystem status(SYS_COMMAND_STATUS);
    comm->sendRequest(&status, [](const std::vector<unsigned char>&) { throw std::runtime_error("handler failed"); });
    // The handler's exception is caught and logged with its message.
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("UdpServer::do_receive exception \"handler failed\"")); }));
    std::atomic<int> calls{0};
    CommandSystem again(SYS_COMMAND_STATUS);
    comm->sendRequest(&again, [&](const std::vector<unsigned char>&) { ++calls; });
    // The receive loop keeps running after the throw, so the next reply still arrives.
    ASSERT_TRUE(waitUntil([&] { return calls.load() == 1; }));
}

TEST_F(CommTest, OversizedDatagramsLogOneLineFromTheDeviceAndNoneFromAStranger)
{
    startLink();
    LogCapture log;
    // One byte over the largest datagram the server accepts.
    const std::vector<uint8_t> oversized(kl::parts::UdpServer::MAX_DATAGRAM_SIZE + 1, 0x5A);
    boost::asio::io_context io;
    boost::asio::ip::udp::socket stranger(io, {boost::asio::ip::make_address_v4("127.0.0.2"), 0});
    for (int i = 0; i < 5; ++i) {
        stranger.send_to(boost::asio::buffer(oversized),
                         {boost::asio::ip::address_v4::loopback(), comm->udpServer()->localPort()});
    }
    ASSERT_TRUE(roundTrip());
    // Oversized datagrams from a stranger produce no log line.
    EXPECT_FALSE(log.contains(QStringLiteral("Error in UdpServer::do_receive")));
    for (int i = 0; i < 5; ++i)
        device->sendRaw(oversized, "127.0.0.1");
    ASSERT_TRUE(roundTrip());
    // Five oversized datagrams from the device produce exactly one log line with this prefix.
    EXPECT_EQ(log.messages().filter(QStringLiteral("Error in UdpServer::do_receive: 90 ")).size(), 1);
}
