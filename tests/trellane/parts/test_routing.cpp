// The routing of the scene's replies by sender and the shared polling
// thread, on loopback.
#include "common/parts/udpserver.h"
#include "tests/support/devicetestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"
#include "trellane/parts/pollscheduler.h"
#include "trellane/parts/replyrouter.h"

#include <boost/asio/ip/udp.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using boost::asio::ip::udp;
using tl::PollScheduler;
using tl::ReplyRouter;

namespace {

// A receiver on a free loopback port with its routing, run on its own
// thread.
class RouterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, which sendFrom reads back through localPort.
        server = std::make_shared<kl::parts::UdpServer>(io, 0);
        router = ReplyRouter::create(server);
        thread = std::thread([this] { io.run(); });
    }
    void TearDown() override
    {
        // Stopping the io_context ends run on the worker thread so join can return; the router and
        // server are released only after the join, once the thread that runs their handlers has
        // ended.
        io.stop();
        thread.join();
        router.reset();
        server.reset();
    }
    void sendFrom(const char* address, unsigned char tag, std::size_t size = 1)
    {
        // Binding the client socket to the given loopback address makes that address the
        // datagram's source, which is what the router sorts by; every byte of the datagram is tag,
        // so its first byte names it.
        udp::socket socket(clientIo, udp::endpoint(boost::asio::ip::make_address_v4(address), 0));
        socket.send_to(boost::asio::buffer(std::vector<unsigned char>(size, tag)),
                       udp::endpoint(boost::asio::ip::address_v4::loopback(), server->localPort()));
    }

    boost::asio::io_context io;
    // Kept apart from io and never run: send_to is synchronous and needs no running loop.
    boost::asio::io_context clientIo;
    std::shared_ptr<kl::parts::UdpServer> server;
    std::shared_ptr<ReplyRouter> router;
    std::thread thread;
};

// Collects the first byte of every datagram handed to it.
struct Collected
{
    // Guards tags, since the handler runs on the io thread while get reads from the test thread.
    std::mutex mutex;
    std::vector<unsigned char> tags;
    ReplyRouter::Handler handler()
    {
        return [this](const std::vector<unsigned char>& data) {
            std::lock_guard<std::mutex> lock(mutex);
            // at(0) throws on an empty datagram instead of reading past the end.
            tags.push_back(data.at(0));
        };
    }
    std::vector<unsigned char> get()
    {
        // Returns a copy, so callers compare it without holding the lock.
        std::lock_guard<std::mutex> lock(mutex);
        return tags;
    }
};

}  // namespace

TEST_F(RouterTest, DatagramsReachTheRoutesOfTheirSenderOnly)
{
    Collected first, second, alsoFirst;
    auto a = router->add("127.0.0.2", first.handler());
    auto b = router->add("127.0.0.3", second.handler());
    auto c = router->add("127.0.0.2", alsoFirst.handler());
    sendFrom("127.0.0.3", 3);
    sendFrom("127.0.0.4", 4);
    sendFrom("127.0.0.2", 2);
    ASSERT_TRUE(waitUntil([&] { return first.get().size() == 1 && alsoFirst.get().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return second.get().size() == 1; }));
    EXPECT_EQ(first.get(), std::vector<unsigned char>{2});
    EXPECT_EQ(alsoFirst.get(), std::vector<unsigned char>{2});
    EXPECT_EQ(second.get(), std::vector<unsigned char>{3});

    // A closed route gets nothing more; the other of its address still does.
    a->close();
    sendFrom("127.0.0.2", 5);
    // Both routes share the address, so datagram 5 reaching alsoFirst shows it was dispatched;
    // first still holding one tag then shows the closed route was skipped.
    ASSERT_TRUE(waitUntil([&] { return alsoFirst.get().size() == 2; }));
    EXPECT_EQ(first.get().size(), 1u);
}

TEST_F(RouterTest, OversizedDatagramsLogOneLineFromARoutedDeviceAndNoneFromAStranger)
{
    LogCapture log;
    Collected device;
    auto route = router->add("127.0.0.2", device.handler());
    // One byte over the server's limit, so each of these datagrams fails at receive.
    const std::size_t oversized = kl::parts::UdpServer::MAX_DATAGRAM_SIZE + 1;
    for (int i = 0; i < 5; ++i)
        sendFrom("127.0.0.3", 0, oversized);
    sendFrom("127.0.0.2", 1);
    // The small datagram was sent after the five oversized ones on the same port, so once it is
    // handled, their errors have been handled as well.
    ASSERT_TRUE(waitUntil([&] { return device.get().size() == 1; }));
    EXPECT_FALSE(log.contains(QStringLiteral("Error in UdpServer::do_receive")));
    for (int i = 0; i < 5; ++i)
        sendFrom("127.0.0.2", 0, oversized);
    sendFrom("127.0.0.2", 2);
    ASSERT_TRUE(waitUntil([&] { return device.get().size() == 2; }));
    // Five oversized datagrams from the routed address leave exactly one matching line.
    EXPECT_EQ(log.messages().filter(QStringLiteral("Error in UdpServer::do_receive: 90 ")).size(), 1);
}

TEST_F(RouterTest, ClosingARouteWaitsForItsRunningHandler)
{
    std::promise<void> entered;
    std::promise<void> release;
    // The handler captures its own copy of the shared future, so it can wait on the io thread
    // while the test keeps the promise.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
    auto route = router->add("127.0.0.2", [&, released](const std::vector<unsigned char>&) {
        // Only the first call blocks; later calls just count, so any second delivery shows in
        // calls.
        if (++calls == 1) {
            entered.set_value();
            released.wait();
            finished = true;
        }
    });
    sendFrom("127.0.0.2", 1);
    entered.get_future().wait();
    // The handler is still running: close may return only after it.
    std::atomic<bool> closing{false};
    // close runs on another thread because it must block until the handler returns, and the
    // handler returns only once the test thread sets release.
    auto finishedWhenClosed = std::async(std::launch::async, [&] {
        closing = true;
        route->close();
        return finished.load();
    });
    EXPECT_TRUE(waitUntil([&] { return closing.load(); }));
    // Called, and still waiting for the handler.
    EXPECT_EQ(finishedWhenClosed.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    release.set_value();
    EXPECT_TRUE(finishedWhenClosed.get());

    // Later datagrams of that sender reach nothing; the thread goes on.
    Collected other;
    auto otherRoute = router->add("127.0.0.5", other.handler());
    sendFrom("127.0.0.2", 2);
    sendFrom("127.0.0.5", 9);
    ASSERT_TRUE(waitUntil([&] { return !other.get().empty(); }));
    EXPECT_EQ(calls.load(), 1);
}

TEST(PollSchedulerTest, CancellingWaitsForTheRunningWorkWhichNeverRunsAgain)
{
    PollScheduler scheduler;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    std::atomic<int> runs{0};
    // Due now with a 1 ms period, so the job runs at once and then keeps coming due until
    // cancelled.
    auto job = scheduler.schedule(PollScheduler::Clock::now(), std::chrono::milliseconds(1), [&, released] {
        if (++runs == 1) {
            entered.set_value();
            released.wait();
            finished = true;
        }
    });
    entered.get_future().wait();
    std::atomic<bool> cancelling{false};
    // cancel runs on another thread because it must wait for the running work, which ends only
    // when the test thread sets release.
    auto finishedWhenCancelled = std::async(std::launch::async, [&] {
        cancelling = true;
        job->cancel();
        return finished.load();
    });
    EXPECT_TRUE(waitUntil([&] { return cancelling.load(); }));
    // Called, and still waiting for the work.
    EXPECT_EQ(finishedWhenCancelled.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    release.set_value();
    EXPECT_TRUE(finishedWhenCancelled.get());
    const int afterCancel = runs;
    // Another job's runs show that the thread went on past the cancelled one.
    std::atomic<int> otherRuns{0};
    auto other = scheduler.schedule(PollScheduler::Clock::now(), std::chrono::milliseconds(1), [&] { ++otherRuns; });
    ASSERT_TRUE(waitUntil([&] { return otherRuns >= 5; }));
    // Five runs of the other job give the cancelled one time to come due; runs unchanged shows it
    // never ran again.
    EXPECT_EQ(runs.load(), afterCancel);
}

TEST(PollSchedulerTest, AJobDueEarlierThanTheOthersIsNotHeldUpByThem)
{
    PollScheduler scheduler;
    // Scheduled first and due in an hour; if the thread kept waiting for this deadline, the job
    // added next would not run within waitUntil's time.
    auto later = scheduler.schedule(PollScheduler::Clock::now() + std::chrono::hours(1), std::chrono::hours(1), [] {});
    std::atomic<bool> ran{false};
    auto sooner = scheduler.schedule(PollScheduler::Clock::now(), std::chrono::hours(1), [&] { ran = true; });
    EXPECT_TRUE(waitUntil([&] { return ran.load(); }));
}
