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

WorkQueues::~WorkQueues()
{
    stop();
}

void WorkQueues::post(const void* key, Work work, std::function<void()> interrupt)
{
    joinFinished();
    Entry entry{std::move(work), std::move(interrupt)};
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
    // Stored under the lock, before the thread can look for itself.
    std::thread thread([this, key] { threadProcQueue(key); });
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
            entry.work(Job(*this));
        } catch (const std::exception& e) {
            LOG_ERROR() << "WorkQueues::threadProcQueue" << QString::fromLocal8Bit(e.what());
        } catch (...) {
            LOG_ERROR() << "WorkQueues::threadProcQueue unknown exception";
        }
        // The work's captures go here, on this thread, outside the lock.
        entry = Entry();
        lock.lock();
        m_queues[key].running = nullptr;
        --m_pending;
    }
}

}  // namespace tl
