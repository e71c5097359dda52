#include "common/parts/replymailbox.h"

namespace kl::parts {

void ReplyMailbox::put(const std::vector<unsigned char>& reply)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        if (m_replies.size() >= MAX_QUEUED)
            m_replies.pop_front();
        m_spare.assign(reply.begin(), reply.end());
        m_replies.push_back(std::move(m_spare));
        m_spare.clear();
    }
    m_condition.notify_one();
}

bool ReplyMailbox::take(std::chrono::steady_clock::time_point deadline, std::vector<unsigned char>& reply)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_condition.wait_until(lock, deadline, [this] { return m_closed || !m_replies.empty(); }) || m_closed)
        return false;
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
