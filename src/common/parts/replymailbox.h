#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace kl::parts {

// Hands replies from the receiving thread to a waiting thread: one slot,
// a newer reply replaces one that has not been taken yet. Held by
// std::shared_ptr so that a reply handler that is still running keeps it
// alive after its owner has let go.
class ReplyMailbox
{
public:
    void put(const std::vector<unsigned char>& reply);
    // Waits until a reply is there or the timeout (from now, system clock)
    // has passed; true with the reply moved into `reply`.
    bool take(std::chrono::milliseconds timeout, std::vector<unsigned char>& reply);
    void clear();

private:
    std::mutex m_transferMutex;
    std::condition_variable m_transferCondition;
    bool m_replyReceived = false;
    std::vector<unsigned char> m_lastReply;
};

}  // namespace kl::parts
