/*
 * Queues replies under one mutex. put runs on the receiving thread: it appends a copy and wakes
 * one waiter. take waits on the condition until there is a reply, a close or a stop, then hands
 * over the oldest reply by swapping buffers. m_spare carries the reader's previous buffer back to
 * put for reuse, so both sides touch it only under the lock.
 */
#include "common/parts/replymailbox.h"

namespace kl::parts {

void ReplyMailbox::put(const std::vector<unsigned char>& reply)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        // With 16 replies queued, a 17th first drops the oldest, so 16 remain.
        if (m_replies.size() >= MAX_QUEUED)
            m_replies.pop_front();
        m_spare.assign(reply.begin(), reply.end());
        m_replies.push_back(std::move(m_spare));
        m_spare.clear();
    }
    m_condition.notify_one();
}

bool ReplyMailbox::take(std::chrono::steady_clock::time_point deadline, std::vector<unsigned char>& reply,
                        const StopToken& stop)
{
    // Registered before the lock is taken, and taking it to notify: a stop
    // between the check and the wait is not missed.
    const StopToken::Wake wake(stop, [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_condition.notify_all();
    });
    // Declared after the wake, so this lock is released before the wake unregisters. Unregistering
    // takes the token's lock, and doing so while holding this mutex could block against a
    // requestStop that holds the token's lock and waits for this one.
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto ready = [this, &stop] { return m_closed || !m_replies.empty() || stop.stopRequested(); };
    if (!m_condition.wait_until(lock, deadline, ready) || m_closed || stop.stopRequested())
        return false;
    // The reader gets the reply and the queue slot gets the reader's old buffer. The next swap
    // moves that buffer, with its capacity, into m_spare.
    reply.swap(m_replies.front());
    m_spare.swap(m_replies.front());
    m_replies.pop_front();
    return true;
}

bool ReplyMailbox::take(std::chrono::milliseconds timeout, std::vector<unsigned char>& reply)
{
    return take(std::chrono::steady_clock::now() + timeout, reply);
}

void ReplyMailbox::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies.clear();
}

void ReplyMailbox::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_replies.clear();
    }
    m_condition.notify_all();
}

bool ReplyMailbox::isClosed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

}  // namespace kl::parts
