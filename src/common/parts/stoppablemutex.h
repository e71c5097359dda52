#pragma once

#include "common/parts/stoptoken.h"

#include <condition_variable>
#include <mutex>

namespace kl::parts {

// A lock held across a whole exchange with a device (a read-back, an
// acknowledged block), whose waiters give up when their work is stopped:
// a stopped exchange must not sit behind another one's network waits.
//
// Threads: any; the turn is released on the thread that took it.
class StoppableMutex
{
public:
    StoppableMutex() = default;
    StoppableMutex(const StoppableMutex&) = delete;
    StoppableMutex& operator=(const StoppableMutex&) = delete;

    // Holds the turn for its lifetime when it got it: owns() tells. Waits
    // while another holder has it; gives up at once when `stop` is
    // requested, before or meanwhile.
    class Turn
    {
    public:
        Turn(StoppableMutex& mutex, const StopToken& stop);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        bool owns() const { return m_owns; }

    private:
        StoppableMutex& m_mutex;
        bool m_owns = false;
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    bool m_held = false;
};

}  // namespace kl::parts
