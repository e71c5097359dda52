#include "common/parts/replymailbox.h"

namespace kl::parts {

void ReplyMailbox::put(const std::vector<unsigned char>& reply)
{
    {
        std::lock_guard<std::mutex> lock(m_transferMutex);
        m_lastReply = reply;
        m_replyReceived = true;
    }
    m_transferCondition.notify_one();
}

bool ReplyMailbox::take(std::chrono::milliseconds timeout, std::vector<unsigned char>& reply)
{
    std::unique_lock<std::mutex> lock(m_transferMutex);
    const auto deadline = std::chrono::system_clock::now() + timeout;
    if (!m_transferCondition.wait_until(lock, deadline, [this] { return m_replyReceived; }))
        return false;
    reply.swap(m_lastReply);
    m_lastReply.clear();
    m_replyReceived = false;
    return true;
}

void ReplyMailbox::clear()
{
    std::lock_guard<std::mutex> lock(m_transferMutex);
    m_lastReply.clear();
    m_replyReceived = false;
}

}  // namespace kl::parts
