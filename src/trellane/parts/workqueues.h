#pragma once

#include "common/parts/stoptoken.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tl {

// Runs the exchanges with devices that wait for answers or pause between
// commands (read-backs, channel records, preset loads, group PEQ edits) off
// the GUI thread, one queue per device address: whoever asks, one device
// never has two exchanges at once, and its work runs in the order asked. A
// queue runs on a thread of its own that exists while the queue has work;
// queues run side by side, so hundreds of devices take as long as the
// slowest of them, and a device that never answers holds up only its own
// queue.
//
// Every work gets a stop token: its pauses and its waits for the device
// (given the token) end at once when it is stopped, by cancel() of its
// address or by stop(), and it then sends nothing more. Work that never
// runs (dropped by cancel(), or its queue's thread could not be started)
// reports through its `dropped` function instead, so whoever waits for it
// hears back either way.
//
// Threads: made, used and destroyed on one thread, the GUI thread in the
// program, whose event loop must run. Work runs on its queue's thread; it
// must not block except in Job::pause and in waits given its token. Its
// replies and `dropped` functions run, and what the work holds (a device's
// communicator, a QPointer) is released after them, back on the thread that
// made the queues, never on a queue's. There replies, and the tasks given to
// runAtHome, run from the event loop in slices of at most HOME_SLICE, in
// order: hundreds of devices answering at once never hold the window up
// longer than that.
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
        // Waits the period; false, at once, when the work is stopped: it
        // then sends nothing more and returns.
        bool pause(std::chrono::milliseconds period) const;
        bool stopping() const;
        // For the work's waits on the device.
        const kl::parts::StopToken& stopToken() const { return m_stop; }
        // Runs `home` on the thread that made the queues, as soon as it
        // can (the work may still be running: a read-back's list goes home
        // while its preset is read), in the order given; never when the
        // queues stopped first.
        void reply(std::function<void()> home) const;

    private:
        friend class WorkQueues;
        Job(WorkQueues& queues, const kl::parts::StopToken& stop) : m_queues(queues), m_stop(stop) {}
        WorkQueues& m_queues;
        const kl::parts::StopToken& m_stop;
    };
    using Work = std::function<void(const Job&)>;
    // Starts the thread of an address's queue, running the function;
    // throws when it cannot.
    using ThreadStarter = std::function<std::thread(const QString& address, std::function<void()> body)>;

    WorkQueues();
    // stop().
    ~WorkQueues() override;
    WorkQueues(const WorkQueues&) = delete;
    WorkQueues& operator=(const WorkQueues&) = delete;

    // Appends the work to the queue of the device address. `dropped`, when
    // given, runs at home in its place if the work never runs (cancel(),
    // no thread for the queue); never after stop(). After stop() nothing is
    // posted any more.
    void post(const QString& address, Work work, std::function<void()> dropped = {});
    // For a value of which only the newest matters (a group PEQ edit): a
    // work of the same address and name still waiting is dropped, without
    // a report, and this one goes to the end of the queue. Nobody waits for
    // it: the poster may go at once.
    void postLatest(const QString& address, const QString& name, Work work);

    // Stops the address's running work (its pauses and waits end at once)
    // and drops its waiting work (whose `dropped` then runs at home). Work
    // posted afterwards runs once the stopped work has ended.
    void cancel(const QString& address);

    // Ends all work for good: waiting work is dropped without a report,
    // running work is stopped; returns once every queue's thread has
    // ended, with everything released and no reply run. Safe to call twice.
    void stop();

    // Work posted and not yet ended, over all queues. Any thread.
    std::size_t pending() const;

    // Replaces how the queues' threads are started (std::thread by
    // default), for queues started from now on.
    void setThreadStarter(ThreadStarter startThread);

    // Runs the task on this thread, from the event loop, in turn with the
    // replies of ended work: after every reply and `dropped` handed over
    // before the call, and every task given before it. Never after stop().
    // For what answers from many devices bring to the window. This thread
    // only.
    void runAtHome(std::function<void()> task);

signals:
    // A queue's thread handed ended work over, or tasks wait at home
    // (queued to this thread).
    void workEnded();

private slots:
    // takeEnded(), then runs the tasks for one slice.
    void onWorkEnded();

private:
    struct Entry
    {
        Work work;
        std::function<void()> dropped;
        // postLatest's name; empty otherwise.
        QString name;
        kl::parts::StopToken stop = kl::parts::StopToken::stoppable();
        // A reply on its way home, carried alone while its work runs on.
        std::function<void()> reply;
        // Never ran: `dropped` goes home instead.
        bool didNotRun = false;
    };
    struct Queue
    {
        std::deque<Entry> waiting;
        // The token of the work that runs now.
        bool running = false;
        kl::parts::StopToken runningStop;
    };

    void enqueue(const QString& address, Entry entry);
    void threadProcQueue(const QString& address);
    // Starts the queues' threads and joins those whose queues ran dry, off
    // this thread: when a scene opens, hundreds of queues start and end
    // together, and starting or ending a thread takes a while on a busy
    // machine. Owns every queue's thread; joins them all when stopping.
    void threadProcKeeping();
    // Drops the waiting work of a queue whose thread could not start.
    void dropQueue(const QString& address);
    bool isStopping() const;
    // Gives the ended or dropped entry to this object's thread; any thread.
    void handOver(Entry entry);
    // Takes the work handed over so far: its replies or its `dropped`,
    // then its release, become tasks at home, in the order handed over.
    // This object's thread.
    void takeEnded();

    mutable std::mutex m_mutex;
    ThreadStarter m_startThread;
    bool m_stopping = false;
    std::map<QString, Queue> m_queues;
    std::size_t m_pending = 0;
    // For the keeper: queues that need a thread, threads that have left
    // their loop and only need joining.
    std::condition_variable m_keeperWake;
    std::vector<QString> m_toStart;
    std::vector<std::thread::id> m_finished;
    std::thread m_keeper;
    // Ended work on its way to this object's thread.
    std::mutex m_endedMutex;
    std::vector<Entry> m_ended;
    // This object's thread only: the tasks waiting for their slice.
    std::deque<std::function<void()>> m_homeTasks;
};

}  // namespace tl
