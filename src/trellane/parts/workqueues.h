#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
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
// Threads: made, used and destroyed on one thread, the GUI thread in the
// program, whose event loop must run. Work runs on its queue's thread; it
// must not block except in Job::pause and in waits that its interrupt
// ends. Its replies run, and what the work and its interrupt hold (a
// device's communicator, a QPointer) is released, back on the thread that
// made the queues, never on a queue's. There replies, and the tasks given
// to runAtHome, run from the event loop in slices of at most HOME_SLICE,
// in order: hundreds of devices answering at once never hold the window
// up longer than that.
class WorkQueues : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds HOME_SLICE{8};

    // What running work may ask of its queue.
    class Job
    {
    public:
        // Waits the period; false, at once, when the queues are stopping:
        // the work then sends nothing more and returns.
        bool pause(std::chrono::milliseconds period) const;
        bool stopping() const;
        // Runs `home` on the thread that made the queues once this work has
        // ended, in the order given; never when the queues stopped first.
        void reply(std::function<void()> home) const;

    private:
        friend class WorkQueues;
        Job(WorkQueues& queues, std::vector<std::function<void()>>& replies)
            : m_queues(queues), m_replies(replies)
        {
        }
        WorkQueues& m_queues;
        std::vector<std::function<void()>>& m_replies;
    };
    using Work = std::function<void(const Job&)>;

    WorkQueues();
    // stop().
    ~WorkQueues() override;
    WorkQueues(const WorkQueues&) = delete;
    WorkQueues& operator=(const WorkQueues&) = delete;

    // Appends the work to the queue of `key` (a name only: it is never
    // dereferenced). `interrupt`, when given, ends the work's own waits at
    // once (a read-back, an acknowledgement); stop() calls it while the work
    // runs. After stop() nothing is posted any more.
    void post(const void* key, Work work, std::function<void()> interrupt = {});

    // Ends all work for good: waiting work is dropped, pauses end, running
    // work is interrupted; returns once every queue's thread has ended, with
    // everything released and no reply run. Safe to call twice.
    void stop();

    // Work posted and not yet ended, over all queues. Any thread.
    std::size_t pending() const;

    // Runs the task on this thread, from the event loop, in turn with the
    // replies of ended work; never after stop(). For what answers from
    // many devices bring to the window. This thread only.
    void runAtHome(std::function<void()> task);

signals:
    // A queue's thread handed ended work over, or tasks wait at home
    // (queued to this thread).
    void workEnded();

private slots:
    // Takes the work handed over (its replies, then its release, become
    // tasks at home) and runs the tasks for one slice.
    void onWorkEnded();

private:
    struct Entry
    {
        Work work;
        std::function<void()> interrupt;
        std::vector<std::function<void()>> replies;
    };
    struct Queue
    {
        std::deque<Entry> waiting;
        // The interrupt of the work that runs now.
        std::function<void()> running;
    };

    void threadProcQueue(const void* key);
    // Starts the queues' threads and joins those whose queues ran dry, off
    // this thread: when a scene opens, hundreds of queues start and end
    // together, and starting or ending a thread takes a while on a busy
    // machine. Owns every queue's thread; joins them all when stopping.
    void threadProcKeeping();
    bool isStopping() const;
    // Gives the ended entry to this object's thread; on a queue's thread.
    void handOver(Entry entry);

    mutable std::mutex m_mutex;
    std::condition_variable m_stopWake;
    bool m_stopping = false;
    std::unordered_map<const void*, Queue> m_queues;
    std::size_t m_pending = 0;
    // For the keeper: queues that need a thread, threads that have left
    // their loop and only need joining.
    std::condition_variable m_keeperWake;
    std::vector<const void*> m_toStart;
    std::vector<std::thread::id> m_finished;
    std::thread m_keeper;
    // Ended work on its way to this object's thread.
    std::mutex m_endedMutex;
    std::vector<Entry> m_ended;
    // This object's thread only: the tasks waiting for their slice.
    std::deque<std::function<void()>> m_homeTasks;
};

}  // namespace tl
