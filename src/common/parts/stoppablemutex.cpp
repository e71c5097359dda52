#include "common/parts/stoppablemutex.h"

namespace kl::parts {

StoppableMutex::Turn::Turn(StoppableMutex& mutex, const StopToken& stop) : m_mutex(mutex)
{
    // Registered before the lock is taken, and taking it to notify: a stop
    // between the check and the wait is not missed.
    const StopToken::Wake wake(stop, [&mutex] {
        std::lock_guard<std::mutex> lock(mutex.m_mutex);
        mutex.m_free.notify_all();
    });
    std::unique_lock<std::mutex> lock(m_mutex.m_mutex);
    m_mutex.m_free.wait(lock, [this, &stop] { return !m_mutex.m_held || stop.stopRequested(); });
    if (stop.stopRequested())
        return;
    m_mutex.m_held = true;
    m_owns = true;
}

StoppableMutex::Turn::~Turn()
{
    if (!m_owns)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex.m_mutex);
        m_mutex.m_held = false;
    }
    m_mutex.m_free.notify_all();
}

}  // namespace kl::parts
