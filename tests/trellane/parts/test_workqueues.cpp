// The work queues on which the exchanges with devices run: order within a
// queue, queues side by side, replies and releases on the thread that made
// the queues, and a stop that cuts everything short.
#include "tests/support/devicetestsupport.h"
#include "common/parts/replymailbox.h"
#include "tests/support/testprinters.h"
#include "trellane/parts/workqueues.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using tl::WorkQueues;

namespace {

// Records the thread that destroys it.
struct ReleaseWitness
{
    std::thread::id* releasedOn;
    ~ReleaseWitness() { *releasedOn = std::this_thread::get_id(); }
};

const QString A = QStringLiteral("10.0.0.2");
const QString B = QStringLiteral("10.0.0.3");

}  // namespace

TEST(WorkQueues, AQueueRunsItsWorkInOrderWhileQueuesRunSideBySide)
{
    WorkQueues queues;
    std::mutex mutex;
    std::vector<std::string> done;
    const auto record = [&](const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        done.push_back(what);
    };
    // A's first work waits for B's: were the queues run one after the
    // other, it would wait in vain.
    std::promise<void> bRan;
    std::shared_future<void> bRanFuture = bRan.get_future().share();
    queues.post(A, [&, bRanFuture](const WorkQueues::Job&) {
        const bool ran = bRanFuture.wait_for(std::chrono::milliseconds(EXPECTED_WITHIN_MS)) == std::future_status::ready;
        record(ran ? "a1 after b" : "a1 alone");
    });
    for (const char* name : {"a2", "a3"})
        queues.post(A, [&, name](const WorkQueues::Job&) { record(name); });
    queues.post(B, [&](const WorkQueues::Job&) {
        record("b");
        bRan.set_value();
    });
    ASSERT_TRUE(waitUntil([&] { return queues.pending() == 0; }));
    EXPECT_EQ(done, (std::vector<std::string>{"b", "a1 after b", "a2", "a3"}));

    // A queue that ran dry starts again on the next post.
    queues.post(A, [&](const WorkQueues::Job&) { record("a4"); });
    ASSERT_TRUE(waitUntil([&] { return queues.pending() == 0; }));
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back(), "a4");
}

TEST(WorkQueues, RepliesRunAndCapturesGoOnTheThreadThatMadeTheQueues)
{
    const std::thread::id home = std::this_thread::get_id();
    WorkQueues queues;
    std::thread::id ranOn;
    std::thread::id repliedOn;
    std::thread::id releasedOn;
    std::vector<int> replies;
    std::shared_ptr<ReleaseWitness> witness(new ReleaseWitness{&releasedOn});
    queues.post(A, [&, witness](const WorkQueues::Job& job) {
        ranOn = std::this_thread::get_id();
        job.reply([&] {
            repliedOn = std::this_thread::get_id();
            replies.push_back(1);
        });
        job.reply([&] { replies.push_back(2); });
    });
    witness.reset();
    ASSERT_TRUE(waitUntil([&] { return releasedOn != std::thread::id(); }));
    EXPECT_NE(ranOn, home);
    EXPECT_EQ(repliedOn, home);
    EXPECT_EQ(replies, (std::vector<int>{1, 2}));
    EXPECT_EQ(releasedOn, home) << "never on the queue's thread";
}

TEST(WorkQueues, AReplyGoesHomeWhileItsWorkStillRuns)
{
    WorkQueues queues;
    std::promise<void> homeRan;
    std::shared_future<void> homeRanFuture = homeRan.get_future().share();
    std::atomic<bool> sawItHome{false};
    std::vector<std::string> home;
    // A read-back's list goes home before its preset is read.
    queues.post(A, [&, homeRanFuture](const WorkQueues::Job& job) {
        job.reply([&] {
            home.push_back("list");
            homeRan.set_value();
        });
        sawItHome = homeRanFuture.wait_for(std::chrono::milliseconds(EXPECTED_WITHIN_MS)) == std::future_status::ready;
        job.reply([&] { home.push_back("preset"); });
    });
    ASSERT_TRUE(waitUntil([&] { return home.size() == 2; }));
    EXPECT_TRUE(sawItHome);
    EXPECT_EQ(home, (std::vector<std::string>{"list", "preset"}));
}

TEST(WorkQueues, StopCutsPausesAndWaitsShortDropsWaitingWorkAndRunsNoReply)
{
    auto queues = std::make_unique<WorkQueues>();
    std::atomic<bool> paused{false};
    std::atomic<bool> pauseEnded{false};
    std::atomic<bool> waitEnded{false};
    std::atomic<bool> waitingRan{false};
    bool replied = false;
    bool reported = false;
    // A pause of an hour, then a wait for a reply that never comes, which
    // only the job's token ends.
    queues->post(A, [&](const WorkQueues::Job& job) {
        paused = true;
        pauseEnded = !job.pause(std::chrono::hours(1)) && job.stopping();
        kl::parts::ReplyMailbox never;
        std::vector<unsigned char> reply;
        waitEnded = !never.take(std::chrono::steady_clock::now() + std::chrono::hours(1), reply, job.stopToken());
        job.reply([&] { replied = true; });
    });
    queues->post(A, [&](const WorkQueues::Job&) { waitingRan = true; }, [&] { reported = true; });
    ASSERT_TRUE(waitUntil([&] { return paused.load(); }));

    // Returns, though the work paused and waited for an hour.
    queues->stop();
    EXPECT_TRUE(pauseEnded);
    EXPECT_TRUE(waitEnded);
    EXPECT_FALSE(waitingRan);
    EXPECT_EQ(queues->pending(), 0u);

    // Nothing runs after a stop, the reply of the work that was cut short
    // never comes, and what was dropped is not reported: nobody is left to
    // hear it.
    queues->post(B, [&](const WorkQueues::Job&) { waitingRan = true; });
    QCoreApplication::processEvents();
    queues.reset();
    EXPECT_FALSE(waitingRan);
    EXPECT_FALSE(replied);
    EXPECT_FALSE(reported);
}

TEST(WorkQueues, CancelCutsOneAddressShortReportsWhatItDropsAndLetsLaterWorkRun)
{
    WorkQueues queues;
    std::atomic<bool> started{false};
    std::atomic<bool> cutShort{false};
    std::promise<void> bMayEnd;
    std::shared_future<void> bMayEndFuture = bMayEnd.get_future().share();
    std::vector<std::string> home;
    queues.post(A, [&](const WorkQueues::Job& job) {
        started = true;
        cutShort = !job.pause(std::chrono::hours(1));
        // A cancel is no stop of the queues: the reply goes home.
        job.reply([&] { home.push_back("a1 replied"); });
    });
    queues.post(A, [&](const WorkQueues::Job&) { home.push_back("a2 ran"); }, [&] { home.push_back("a2 dropped"); });
    std::atomic<bool> bCut{false};
    queues.post(B, [&, bMayEndFuture](const WorkQueues::Job& job) {
        bMayEndFuture.wait_for(std::chrono::milliseconds(EXPECTED_WITHIN_MS));
        bCut = job.stopping();
    });
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));

    queues.cancel(A);
    // Posted after the cancel: runs once the cut work has ended.
    queues.post(A, [&](const WorkQueues::Job& job) {
        job.reply([&, stopping = job.stopping()] { home.push_back(stopping ? "a3 stopped" : "a3 ran"); });
    });
    bMayEnd.set_value();
    ASSERT_TRUE(waitUntil([&] { return queues.pending() == 0 && home.size() == 3; }));
    EXPECT_TRUE(cutShort);
    EXPECT_EQ(home, (std::vector<std::string>{"a2 dropped", "a1 replied", "a3 ran"}));
    EXPECT_FALSE(bCut) << "another address goes on";
}

TEST(WorkQueues, ANewerValueReplacesTheWaitingOneAtTheEnd)
{
    WorkQueues queues;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    std::vector<std::string> ran;
    const auto record = [&](const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        ran.push_back(what);
    };
    // Both devices are busy: everything after waits. An idle queue would
    // run what is posted at once, on its own thread, and the count below
    // would race it.
    std::atomic<int> blocking{0};
    for (const QString& address : {A, B}) {
        const std::string name = address == A ? "read-back" : "b read-back";
        queues.post(address, [&, released, name](const WorkQueues::Job&) {
            ++blocking;
            released.wait_for(std::chrono::milliseconds(EXPECTED_WITHIN_MS));
            record(name);
        });
    }
    ASSERT_TRUE(waitUntil([&] { return blocking == 2; }));
    for (int value = 1; value <= 150; ++value) {
        queues.postLatest(A, QStringLiteral("gain"),
                          [&, value](const WorkQueues::Job&) { record("gain " + std::to_string(value)); });
        if (value == 75)
            queues.post(A, [&](const WorkQueues::Job&) { record("records"); });
    }
    queues.postLatest(A, QStringLiteral("delay"), [&](const WorkQueues::Job&) { record("delay"); });
    for (int value = 1; value <= 2; ++value)
        queues.postLatest(B, QStringLiteral("gain"),
                          [&, value](const WorkQueues::Job&) { record("b gain " + std::to_string(value)); });
    EXPECT_EQ(queues.pending(), 6u) << "A's read-back, its records and two latest values; B's read-back and its "
                                       "latest value";

    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return queues.pending() == 0; }));
    std::vector<std::string> onA;
    std::vector<std::string> onB;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& what : ran)
            (what.rfind("b ", 0) == 0 ? onB : onA).push_back(what);
    }
    // The last value goes after what was asked before it; a name is
    // replaced within its own address only.
    EXPECT_EQ(onA, (std::vector<std::string>{"read-back", "records", "gain 150", "delay"}));
    EXPECT_EQ(onB, (std::vector<std::string>{"b read-back", "b gain 2"}));
}

TEST(WorkQueues, WorkWhoseThreadCannotStartIsReportedAsDropped)
{
    WorkQueues queues;
    queues.setThreadStarter([](const QString& address, std::function<void()> body) {
        if (address == A)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    });
    std::vector<std::string> home;
    queues.post(A, [&](const WorkQueues::Job&) { home.push_back("ran"); }, [&] { home.push_back("dropped 1"); });
    queues.post(A, [&](const WorkQueues::Job&) { home.push_back("ran"); }, [&] { home.push_back("dropped 2"); });
    queues.post(B, [&](const WorkQueues::Job& job) { job.reply([&] { home.push_back("b ran"); }); });
    ASSERT_TRUE(waitUntil([&] { return home.size() == 3; }));
    std::sort(home.begin(), home.end());
    EXPECT_EQ(home, (std::vector<std::string>{"b ran", "dropped 1", "dropped 2"}));
    // B's reply may come home before its thread has counted its work as
    // ended: the count is waited for, not read at once.
    EXPECT_TRUE(waitUntil([&] { return queues.pending() == 0; })) << queues.pending() << " left";
}

TEST(WorkQueues, TasksAtHomeRunInOrderASliceAtATimeAndNotAfterStop)
{
    auto queues = std::make_unique<WorkQueues>();
    std::vector<int> ran;
    bool timerRan = false;
    int ranBeforeTimer = -1;
    // Each task keeps the thread busy for a millisecond: all of them are
    // many slices' worth.
    constexpr int TASKS = 100;
    for (int i = 0; i < TASKS; ++i) {
        queues->runAtHome([&ran, i] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
            while (std::chrono::steady_clock::now() < until) {
            }
            ran.push_back(i);
        });
    }
    QTimer::singleShot(0, [&] {
        timerRan = true;
        ranBeforeTimer = int(ran.size());
    });
    ASSERT_TRUE(waitUntil([&] { return int(ran.size()) == TASKS && timerRan; }));
    EXPECT_LT(ranBeforeTimer, TASKS) << "the window's other events run between slices";
    std::vector<int> inOrder(TASKS);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(ran, inOrder);

    // A stop drops what still waits.
    ran.clear();
    queues->runAtHome([&ran] { ran.push_back(-1); });
    queues->stop();
    QCoreApplication::processEvents();
    queues->runAtHome([&ran] { ran.push_back(-2); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.empty());
}

TEST(WorkQueues, ATaskAtHomeRunsAfterTheRepliesHandedOverBeforeIt)
{
    WorkQueues queues;
    std::vector<std::string> home;
    queues.post(A, [&](const WorkQueues::Job& job) { job.reply([&] { home.push_back("reply"); }); });
    // The work has ended and its reply waits for its delivery home, no
    // event being handled meanwhile.
    ASSERT_TRUE(waitWithoutEvents([&] { return queues.pending() == 0; }));
    queues.runAtHome([&] { home.push_back("task"); });
    ASSERT_TRUE(waitUntil([&] { return home.size() == 2; }));
    EXPECT_EQ(home, (std::vector<std::string>{"reply", "task"}));
}
