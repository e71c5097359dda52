#include "trellane/parts/workqueues.h"

#include "common/logging/logger.h"

#include <exception>
#include <map>
#include <memory>

namespace tl {

bool WorkQueues::Job::pause(std::chrono::milliseconds period) const
{
    std::unique_lock<std::mutex> lock(m_queues.m_mutex);
    return !m_queues.m_stopWake.wait_for(lock, period, [this] { return m_queues.m_stopping; });
}

bool WorkQueues::Job::stopping() const
{
    std::lock_guard<std::mutex> lock(m_queues.m_mutex);
    return m_queues.m_stopping;
}

void WorkQueues::Job::reply(std::function<void()> home) const
{
    m_replies.push_back(std::move(home));
}

WorkQueues::WorkQueues()
{
    // Emitted on the queues' threads: the ended work is taken over here,
    // from the event loop, through a signal, whose hand-over is Qt's own.
    connect(this, &WorkQueues::workEnded, this, &WorkQueues::onWorkEnded, Qt::QueuedConnection);
    m_keeper = std::thread([this] { threadProcKeeping(); });
}

WorkQueues::~WorkQueues()
{
    stop();
}

void WorkQueues::post(const void* key, Work work, std::function<void()> interrupt)
{
    Entry entry{std::move(work), std::move(interrupt), {}};
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping)
        return;  // `entry` goes with this call
    const auto found = m_queues.find(key);
    if (found != m_queues.end()) {
        // Its thread takes it after the work before it.
        found->second.waiting.push_back(std::move(entry));
        ++m_pending;
        return;
    }
    m_queues[key].waiting.push_back(std::move(entry));
    ++m_pending;
    m_toStart.push_back(key);
    m_keeperWake.notify_one();
}

void WorkQueues::stop()
{
    std::vector<Entry> dropped;
    std::vector<std::function<void()>> interrupts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        for (auto& [key, queue] : m_queues) {
            for (Entry& entry : queue.waiting)
                dropped.push_back(std::move(entry));
            m_pending -= queue.waiting.size();
            queue.waiting.clear();
            if (queue.running)
                interrupts.push_back(queue.running);
        }
    }
    m_stopWake.notify_all();
    m_keeperWake.notify_all();
    for (const auto& interrupt : interrupts) {
        try {
            interrupt();
        } catch (...) {
            LOG_ERROR() << "WorkQueues::stop interrupt failed";
        }
    }
    dropped.clear();
    // It joins every queue's thread before it ends.
    if (m_keeper.joinable())
        m_keeper.join();
    // Released here, their replies and the tasks at home not run.
    m_homeTasks.clear();
    std::vector<Entry> ended;
    std::lock_guard<std::mutex> lock(m_endedMutex);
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

void WorkQueues::threadProcKeeping()
{
    std::map<std::thread::id, std::thread> threads;
    try {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_keeperWake.wait(lock, [this] { return m_stopping || !m_toStart.empty() || !m_finished.empty(); });
            if (m_stopping)
                break;
            const std::vector<const void*> toStart = std::move(m_toStart);
            const std::vector<std::thread::id> finished = std::move(m_finished);
            m_toStart.clear();
            m_finished.clear();
            lock.unlock();
            // Every finished thread was started, and kept in `threads`, in
            // an earlier round: the keeper keeps a thread as soon as it has
            // started it, before it looks at m_finished again.
            for (const std::thread::id id : finished) {
                const auto found = threads.find(id);
                if (found != threads.end()) {
                    found->second.join();
                    threads.erase(found);
                }
            }
            for (const void* key : toStart) {
                try {
                    std::thread thread([this, key] { threadProcQueue(key); });
                    const std::thread::id id = thread.get_id();
                    threads.emplace(id, std::move(thread));
                } catch (const std::exception& e) {
                    LOG_ERROR() << "WorkQueues: no thread for a queue's work:" << QString::fromLocal8Bit(e.what());
                    std::vector<Entry> dropped;
                    std::lock_guard<std::mutex> dropLock(m_mutex);
                    const auto queue = m_queues.find(key);
                    if (queue != m_queues.end()) {
                        m_pending -= queue->second.waiting.size();
                        for (Entry& entry : queue->second.waiting)
                            dropped.push_back(std::move(entry));
                        m_queues.erase(queue);
                    }
                    for (Entry& entry : dropped)
                        handOver(std::move(entry));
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

void WorkQueues::threadProcQueue(const void* key)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto queue = m_queues.find(key);
        if (m_stopping || queue->second.waiting.empty()) {
            m_queues.erase(queue);
            m_finished.push_back(std::this_thread::get_id());
            m_keeperWake.notify_one();
            return;
        }
        Entry entry = std::move(queue->second.waiting.front());
        queue->second.waiting.pop_front();
        queue->second.running = entry.interrupt;
        lock.unlock();
        try {
            entry.work(Job(*this, entry.replies));
        } catch (const std::exception& e) {
            LOG_ERROR() << "WorkQueues::threadProcQueue" << QString::fromLocal8Bit(e.what());
        } catch (...) {
            LOG_ERROR() << "WorkQueues::threadProcQueue unknown exception";
        }
        lock.lock();
        m_queues[key].running = nullptr;
        --m_pending;
        lock.unlock();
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
    m_homeTasks.push_back(std::move(task));
    if (m_homeTasks.size() == 1)
        emit workEnded();
}

void WorkQueues::onWorkEnded()
{
    std::vector<Entry> ended;
    {
        std::lock_guard<std::mutex> lock(m_endedMutex);
        ended.swap(m_ended);
    }
    for (Entry& entry : ended) {
        for (auto& reply : entry.replies)
            m_homeTasks.push_back(std::move(reply));
        // What the work held goes after its replies ran.
        m_homeTasks.push_back([released = std::make_shared<Entry>(std::move(entry))] {});
    }
    const auto deadline = Clock::now() + HOME_SLICE;
    while (!m_homeTasks.empty()) {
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
