// The work queues on which the exchanges with devices run: order within a
// queue, queues side by side, replies and releases on the thread that made
// the queues, and a stop that cuts everything short.
#include "tests/support/devicetestsupport.h"
#include "tests/support/testprinters.h"
#include "trellane/parts/workqueues.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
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

const int KEY_A = 1;
const int KEY_B = 2;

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
    queues.post(&KEY_A, [&, bRanFuture](const WorkQueues::Job&) {
        const bool ran = bRanFuture.wait_for(std::chrono::milliseconds(EXPECTED_WITHIN_MS)) == std::future_status::ready;
        record(ran ? "a1 after b" : "a1 alone");
    });
    for (const char* name : {"a2", "a3"})
        queues.post(&KEY_A, [&, name](const WorkQueues::Job&) { record(name); });
    queues.post(&KEY_B, [&](const WorkQueues::Job&) {
        record("b");
        bRan.set_value();
    });
    ASSERT_TRUE(waitUntil([&] { return queues.pending() == 0; }));
    EXPECT_EQ(done, (std::vector<std::string>{"b", "a1 after b", "a2", "a3"}));

    // A queue that ran dry starts again on the next post.
    queues.post(&KEY_A, [&](const WorkQueues::Job&) { record("a4"); });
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
    queues.post(&KEY_A, [&, witness](const WorkQueues::Job& job) {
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

TEST(WorkQueues, StopCutsPausesShortInterruptsWaitsDropsWaitingWorkAndRunsNoReply)
{
    auto queues = std::make_unique<WorkQueues>();
    std::atomic<bool> paused{false};
    std::atomic<bool> pauseEnded{false};
    std::atomic<bool> waitingRan{false};
    std::atomic<bool> interrupted{false};
    bool replied = false;
    std::promise<void> interruptedPromise;
    std::future<void> interruptedFuture = interruptedPromise.get_future();
    // A pause of an hour, then a wait only the interrupt ends.
    queues->post(
        &KEY_A,
        [&](const WorkQueues::Job& job) {
            paused = true;
            const bool fullPause = job.pause(std::chrono::hours(1));
            pauseEnded = !fullPause && job.stopping();
            interruptedFuture.wait_for(std::chrono::milliseconds(EXPECTED_WITHIN_MS));
            job.reply([&] { replied = true; });
        },
        [&] {
            interrupted = true;
            interruptedPromise.set_value();
        });
    queues->post(&KEY_A, [&](const WorkQueues::Job&) { waitingRan = true; });
    ASSERT_TRUE(waitUntil([&] { return paused.load(); }));

    // Returns, though the work paused for an hour.
    queues->stop();
    EXPECT_TRUE(pauseEnded);
    EXPECT_TRUE(interrupted);
    EXPECT_FALSE(waitingRan);
    EXPECT_EQ(queues->pending(), 0u);

    // Nothing runs after a stop, and the reply of the work that was cut
    // short never comes.
    queues->post(&KEY_B, [&](const WorkQueues::Job&) { waitingRan = true; });
    QCoreApplication::processEvents();
    queues.reset();
    EXPECT_FALSE(waitingRan);
    EXPECT_FALSE(replied);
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
