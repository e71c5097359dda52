#pragma once

#include "common/parts/stoptoken.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace kl::parts {

// Hands replies from the receiving thread to one waiting thread, in order
// of arrival. Replies queue up to MAX_QUEUED, so a reply never displaces one
// that has not been taken yet (a reader sees a copy after its original);
// only beyond that bound the oldest is dropped. Held by std::shared_ptr so
// that a reply handler that is still running keeps it alive after its owner
// has let go. Every member may be called from any thread.
class ReplyMailbox
{
public:
    // 16 replies of at most 2048 bytes each.
    static constexpr std::size_t MAX_QUEUED = 16;

    void put(const std::vector<unsigned char>& reply);
    // Waits until a reply is there or the deadline has passed; true with
    // the oldest reply moved into `reply`. False at once when closed or when
    // `stop` is stopped (before or during the wait).
    bool take(std::chrono::steady_clock::time_point deadline, std::vector<unsigned char>& reply,
              const StopToken& stop = {});
    bool take(std::chrono::milliseconds timeout, std::vector<unsigned char>& reply);
    // Drops the replies not taken yet.
    void clear();
    // Wakes a waiting thread for good: from here on take returns false at
    // once and put drops what it is given. For an owner that is going away.
    void close();
    bool isClosed() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<std::vector<unsigned char>> m_replies;
    // The buffer the reader handed back with its last take, reused by the
    // next put: a read in progress allocates nothing per reply.
    std::vector<unsigned char> m_spare;
    bool m_closed = false;
};

}  // namespace kl::parts
