#include "trellane/parts/workqueues.h"

#include "common/logging/logger.h"

#include <exception>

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
}

WorkQueues::~WorkQueues()
{
    stop();
}

void WorkQueues::post(const void* key, Work work, std::function<void()> interrupt)
{
    joinFinished();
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
    std::thread thread;
    try {
        // Stored under the lock, before the thread can look for itself.
        thread = std::thread([this, key] { threadProcQueue(key); });
    } catch (const std::exception& e) {
        LOG_ERROR() << "WorkQueues::post no thread for the work:" << QString::fromLocal8Bit(e.what());
        return;  // `entry` goes with this call
    }
    m_queues[key].waiting.push_back(std::move(entry));
    ++m_pending;
    const std::thread::id id = thread.get_id();
    m_threads.emplace(id, std::move(thread));
}

void WorkQueues::stop()
{
    std::vector<Entry> dropped;
    std::vector<std::function<void()>> interrupts;
    std::map<std::thread::id, std::thread> threads;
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
        threads.swap(m_threads);
        m_finished.clear();
    }
    m_stopWake.notify_all();
    for (const auto& interrupt : interrupts) {
        try {
            interrupt();
        } catch (...) {
            LOG_ERROR() << "WorkQueues::stop interrupt failed";
        }
    }
    dropped.clear();
    for (auto& [id, thread] : threads)
        thread.join();
    // Released here, their replies not run.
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

void WorkQueues::joinFinished()
{
    std::vector<std::thread> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::thread::id id : m_finished) {
            const auto found = m_threads.find(id);
            if (found == m_threads.end())
                continue;
            finished.push_back(std::move(found->second));
            m_threads.erase(found);
        }
        m_finished.clear();
    }
    // They have left their loop: each join returns at once.
    for (std::thread& thread : finished)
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

void WorkQueues::onWorkEnded()
{
    std::vector<Entry> ended;
    {
        std::lock_guard<std::mutex> lock(m_endedMutex);
        ended.swap(m_ended);
    }
    for (const Entry& entry : ended) {
        for (const auto& reply : entry.replies) {
            if (isStopping())
                return;
            try {
                reply();
            } catch (const std::exception& e) {
                LOG_ERROR() << "WorkQueues::onWorkEnded" << QString::fromLocal8Bit(e.what());
            } catch (...) {
                LOG_ERROR() << "WorkQueues::onWorkEnded unknown exception";
            }
        }
    }
}

}  // namespace tl
