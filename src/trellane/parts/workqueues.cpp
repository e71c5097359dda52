/*
 * Keeps one deque of entries per address in a map under m_mutex. enqueue() appends to it and, for
 * a new address, asks the keeper thread for a thread that runs threadProcQueue() until the deque
 * is empty; that thread then erases the queue and asks the keeper to join it. Ended entries, reply
 * carriers and dropped entries pass through handOver() into m_ended. A queued workEnded signal
 * brings them to this object's thread, where takeEnded() turns them into home tasks that
 * onWorkEnded() runs in time slices.
 */
#include "trellane/parts/workqueues.h"

#include "common/logging/logger.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace tl {

bool WorkQueues::Job::pause(std::chrono::milliseconds period) const
{
    return m_stop.sleepFor(period);
}

bool WorkQueues::Job::stopping() const
{
    return m_stop.stopRequested();
}

void WorkQueues::Job::reply(std::function<void()> home) const
{
    // A carrier has no work and didNotRun false, so takeEnded() queues its reply and then an empty
    // release; it sits behind earlier hand-overs in m_ended, so replies keep the order given.
    Entry carrier;
    carrier.reply = std::move(home);
    m_queues.handOver(std::move(carrier));
}

WorkQueues::WorkQueues()
    : m_startThread([](const QString&, std::function<void()> body) { return std::thread(std::move(body)); })
{
    // Emitted on the queues' threads: the ended work is taken over here,
    // from the event loop, through a signal, whose hand-over is Qt's own.
    connect(this, &WorkQueues::workEnded, this, &WorkQueues::onWorkEnded, Qt::QueuedConnection);
    // Runs for the object's whole life; only stop() joins it.
    m_keeper = std::thread([this] { threadProcKeeping(); });
}

WorkQueues::~WorkQueues()
{
    stop();
}

void WorkQueues::post(const QString& address, Work work, std::function<void()> dropped)
{
    Entry entry;
    entry.work = std::move(work);
    entry.dropped = std::move(dropped);
    enqueue(address, std::move(entry));
}

void WorkQueues::postLatest(const QString& address, const QString& name, Work work)
{
    Entry entry;
    entry.work = std::move(work);
    entry.name = name;
    enqueue(address, std::move(entry));
}

void WorkQueues::enqueue(const QString& address, Entry entry)
{
    std::vector<Entry> superseded;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // So after stop() a post's `dropped` never runs.
        if (m_stopping)
            return;  // `entry` goes with this call
        // Counted before operator[] below creates the entry. A queue in the map already has a
        // thread running or waiting in m_toStart, because threadProcQueue() and dropQueue() erase
        // it under this lock when they leave.
        const bool started = m_queues.count(address) > 0;
        std::deque<Entry>& waiting = m_queues[address].waiting;
        if (!entry.name.isEmpty()) {
            const auto older = std::find_if(waiting.begin(), waiting.end(),
                                            [&entry](const Entry& e) { return e.name == entry.name; });
            // Example: with waiting [a "gain", b], postLatest of c "gain" gives [b, c]; a leaves
            // without a report and m_pending nets zero.
            if (older != waiting.end()) {
                superseded.push_back(std::move(*older));
                waiting.erase(older);
                --m_pending;
            }
        }
        waiting.push_back(std::move(entry));
        // m_pending counts waiting and running entries: two posts to one address give 2, and it
        // falls as each one ends or is dropped.
        ++m_pending;
        if (!started) {
            // Otherwise its thread takes it after the work before it.
            m_toStart.push_back(address);
            m_keeperWake.notify_one();
        }
    }
    // Released here, on this thread, outside the lock.
    superseded.clear();
}

void WorkQueues::cancel(const QString& address)
{
    std::vector<Entry> dropped;
    kl::parts::StopToken running;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
        const auto queue = m_queues.find(address);
        if (queue == m_queues.end())
            return;
        for (Entry& entry : queue->second.waiting)
            dropped.push_back(std::move(entry));
        m_pending -= queue->second.waiting.size();
        queue->second.waiting.clear();
        if (queue->second.running)
            running = queue->second.runningStop;
    }
    // The reports of what never ran go home before the cut work's replies.
    for (Entry& entry : dropped) {
        entry.didNotRun = true;
        handOver(std::move(entry));
    }
    running.requestStop();
}

void WorkQueues::stop()
{
    std::vector<Entry> dropped;
    std::vector<kl::parts::StopToken> running;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // enqueue(), cancel(), the keeper, each queue loop, runAtHome() and onWorkEnded() all
        // check this flag.
        m_stopping = true;
        for (auto& [address, queue] : m_queues) {
            for (Entry& entry : queue.waiting)
                dropped.push_back(std::move(entry));
            m_pending -= queue.waiting.size();
            queue.waiting.clear();
            if (queue.running)
                running.push_back(queue.runningStop);
        }
    }
    m_keeperWake.notify_all();
    for (const auto& stop : running)
        stop.requestStop();
    // Waiting entries are released here, on this thread, with no report, since they are never
    // handed over.
    dropped.clear();
    // It joins every queue's thread before it ends.
    if (m_keeper.joinable())
        m_keeper.join();
    // Released here, their replies, `dropped` and the tasks at home not run.
    m_homeTasks.clear();
    std::vector<Entry> ended;
    std::lock_guard<std::mutex> lock(m_endedMutex);
    // `ended` is declared before the lock, so the lock goes first and the entries are destroyed
    // outside m_endedMutex. A second stop() finds everything empty and the keeper no longer
    // joinable.
    ended.swap(m_ended);
}

bool WorkQueues::isStopping() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopping;
}

std::size_t WorkQueues::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending;
}

void WorkQueues::setThreadStarter(ThreadStarter startThread)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The keeper copies the starter under this lock each round, so a new one applies from its next
    // round.
    m_startThread = std::move(startThread);
}

void WorkQueues::threadProcKeeping()
{
    std::map<std::thread::id, std::thread> threads;
    try {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            // Woken by enqueue() for a new queue, by a queue thread that left its loop, and by
            // stop().
            m_keeperWake.wait(lock, [this] { return m_stopping || !m_toStart.empty() || !m_finished.empty(); });
            if (m_stopping)
                break;
            const std::vector<QString> toStart = std::move(m_toStart);
            const std::vector<std::thread::id> finished = std::move(m_finished);
            const ThreadStarter startThread = m_startThread;
            m_toStart.clear();
            m_finished.clear();
            // Threads are started and joined without the lock, so posts and running queues do not
            // wait on them.
            lock.unlock();
            // Every finished thread was started, and kept in `threads`, in
            // an earlier round: the keeper keeps a thread as soon as it has
            // started it, before it looks at m_finished again.
            for (const std::thread::id id : finished) {
                const auto found = threads.find(id);
                if (found != threads.end()) {
                    // Quick: the thread pushed its id as its last step before returning.
                    found->second.join();
                    threads.erase(found);
                }
            }
            for (const QString& address : toStart) {
                try {
                    std::thread thread = startThread(address, [this, address] { threadProcQueue(address); });
                    const std::thread::id id = thread.get_id();
                    threads.emplace(id, std::move(thread));
                } catch (const std::exception& e) {
                    LOG_ERROR() << "WorkQueues: no thread for the work of" << address << ":"
                                << QString::fromLocal8Bit(e.what());
                    // Its waiting work goes home as didNotRun, so each `dropped` still runs.
                    dropQueue(address);
                }
            }
            lock.lock();
        }
    } catch (...) {
        LOG_ERROR() << "WorkQueues::threadProcKeeping unknown exception";
    }
    for (auto& [id, thread] : threads)
        thread.join();
}

void WorkQueues::dropQueue(const QString& address)
{
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto queue = m_queues.find(address);
        if (queue == m_queues.end())
            return;
        m_pending -= queue->second.waiting.size();
        for (Entry& entry : queue->second.waiting)
            dropped.push_back(std::move(entry));
        m_queues.erase(queue);
    }
    for (Entry& entry : dropped) {
        entry.didNotRun = true;
        handOver(std::move(entry));
    }
}

void WorkQueues::threadProcQueue(const QString& address)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto queue = m_queues.find(address);
        // Leaving erases the queue under the same lock that enqueue() checks, so a post after this
        // point starts a new thread instead of relying on this one.
        if (m_stopping || queue->second.waiting.empty()) {
            m_queues.erase(queue);
            m_finished.push_back(std::this_thread::get_id());
            m_keeperWake.notify_one();
            return;
        }
        Entry entry = std::move(queue->second.waiting.front());
        queue->second.waiting.pop_front();
        // Published under the lock so that cancel() can find the running work's token.
        queue->second.running = true;
        queue->second.runningStop = entry.stop;
        lock.unlock();
        try {
            // The Job refers to entry.stop, which lives on this stack until the hand-over below.
            entry.work(Job(*this, entry.stop));
        } catch (const std::exception& e) {
            LOG_ERROR() << "WorkQueues::threadProcQueue" << QString::fromLocal8Bit(e.what());
        } catch (...) {
            LOG_ERROR() << "WorkQueues::threadProcQueue unknown exception";
        }
        lock.lock();
        Queue& ran = m_queues[address];
        ran.running = false;
        ran.runningStop = kl::parts::StopToken();
        // Counted down before the hand-over, so pending() no longer includes work whose reply is
        // only on its way.
        --m_pending;
        lock.unlock();
        // Outside m_mutex; the moved entry, with what its work captured, is released at home.
        handOver(std::move(entry));
        lock.lock();
    }
}

void WorkQueues::handOver(Entry entry)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_endedMutex);
        first = m_ended.empty();
        // Example: three hand-overs before the event runs emit once; the first takeEnded() takes
        // all three, and the next hand-over emits again.
        m_ended.push_back(std::move(entry));
    }
    // One delivery takes all that arrived before it ran.
    if (first)
        emit workEnded();
}

void WorkQueues::runAtHome(std::function<void()> task)
{
    if (isStopping())
        return;
    // If tasks already wait, a delivery is pending or the running onWorkEnded() loop will reach
    // this task, so no further signal is needed.
    const bool idle = m_homeTasks.empty();
    // Replies handed over before this call may still wait for their
    // delivery: they take their turn first.
    takeEnded();
    m_homeTasks.push_back(std::move(task));
    if (idle)
        emit workEnded();
}

void WorkQueues::takeEnded()
{
    std::vector<Entry> ended;
    {
        std::lock_guard<std::mutex> lock(m_endedMutex);
        ended.swap(m_ended);
    }
    for (Entry& entry : ended) {
        if (entry.didNotRun) {
            // A dropped entry without a `dropped` function still gets its release task below.
            if (entry.dropped)
                m_homeTasks.push_back(std::move(entry.dropped));
        } else if (entry.reply) {
            m_homeTasks.push_back(std::move(entry.reply));
        }
        // What the work held goes after its replies ran.
        m_homeTasks.push_back([released = std::make_shared<Entry>(std::move(entry))] {});
    }
}

void WorkQueues::onWorkEnded()
{
    takeEnded();
    // Example: tasks of 3 ms each start at 0, 3 and 6 ms; at 9 ms the check finds the 8 ms slice
    // spent and re-emits.
    const auto deadline = Clock::now() + HOME_SLICE;
    while (!m_homeTasks.empty()) {
        // Tasks still waiting when stop() began are discarded unrun.
        if (isStopping()) {
            m_homeTasks.clear();
            return;
        }
        if (Clock::now() >= deadline) {
            // The rest after the window's other events.
            emit workEnded();
            return;
        }
        const std::function<void()> task = std::move(m_homeTasks.front());
        m_homeTasks.pop_front();
        try {
            task();
        } catch (const std::exception& e) {
            LOG_ERROR() << "WorkQueues::onWorkEnded" << QString::fromLocal8Bit(e.what());
        } catch (...) {
            LOG_ERROR() << "WorkQueues::onWorkEnded unknown exception";
        }
    }
}

}  // namespace tl
