#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tl {

// Runs the exchanges with devices that wait for answers or pause between
// commands (read-backs, channel records, group PEQ edits) off the GUI
// thread. Work goes to the queue of a key (one device, one group); a queue
// runs its work in the order posted, one at a time, on a thread of its own
// that exists while the queue has work. Queues run side by side, so
// hundreds of devices take as long as the slowest of them, not the sum,
// and a device that never answers holds up only its own queue.
//
// Threads: post and stop on any thread but a queue's own (the GUI thread
// in the program). Work runs on its queue's thread; it must not block
// except in Job::pause and in waits that its interrupt ends.
class WorkQueues
{
public:
    using Clock = std::chrono::steady_clock;

    // What running work may ask of its queue.
    class Job
    {
    public:
        // Waits the period; false, at once, when the queues are stopping:
        // the work then sends nothing more and returns.
        bool pause(std::chrono::milliseconds period) const;
        bool stopping() const;

    private:
        friend class WorkQueues;
        explicit Job(WorkQueues& queues) : m_queues(queues) {}
        WorkQueues& m_queues;
    };
    using Work = std::function<void(const Job&)>;

    WorkQueues() = default;
    // stop().
    ~WorkQueues();
    WorkQueues(const WorkQueues&) = delete;
    WorkQueues& operator=(const WorkQueues&) = delete;

    // Appends the work to the queue of `key` (a name only: it is never
    // dereferenced). `interrupt`, when given, ends the work's own waits at
    // once (a read-back, an acknowledgement); stop() calls it while the work
    // runs. The work and the interrupt are released on the queue's thread
    // once the work ran, or here and in stop() when it never runs. After
    // stop() nothing is posted any more.
    void post(const void* key, Work work, std::function<void()> interrupt = {});

    // Ends all work for good: waiting work is dropped, pauses end, running
    // work is interrupted; returns once every queue's thread has ended.
    // Safe to call twice.
    void stop();

    // Work posted and not yet ended, over all queues. Any thread.
    std::size_t pending() const;

private:
    struct Entry
    {
        Work work;
        std::function<void()> interrupt;
    };
    struct Queue
    {
        std::deque<Entry> waiting;
        // The interrupt of the work that runs now.
        std::function<void()> running;
    };

    void threadProcQueue(const void* key);
    // Joins the threads whose queues ran dry; called without the lock.
    void joinFinished();

    mutable std::mutex m_mutex;
    std::condition_variable m_stopWake;
    bool m_stopping = false;
    std::unordered_map<const void*, Queue> m_queues;
    std::size_t m_pending = 0;
    std::map<std::thread::id, std::thread> m_threads;
    // Threads that have left their loop and only need joining.
    std::vector<std::thread::id> m_finished;
};

}  // namespace tl
