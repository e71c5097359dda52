/*
 * Copies of a token share one State, whose mutex guards the setting of the stop flag and the list
 * of registered wakes. requestStop sets the flag once, wakes sleepFor through the condition and
 * runs each wake, all under that mutex. A Wake adds itself to the list, or runs at once if a stop
 * has already been requested.
 */
#include "common/parts/stoptoken.h"

#include <thread>

namespace kl::parts {

StopToken StopToken::stoppable()
{
    return StopToken(std::make_shared<State>());
}

void StopToken::requestStop() const
{
    if (!m_state)
        return;
    // The wakes run under the state's lock: a Wake unregistering meanwhile
    // waits until they are done.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->stopped)
        return;
    m_state->stopped = true;
    m_state->sleepers.notify_all();
    for (const auto& wake : m_state->wakes)
        wake();
}

bool StopToken::stopRequested() const
{
    return m_state && m_state->stopped;
}

bool StopToken::sleepFor(std::chrono::steady_clock::duration period) const
{
    if (!m_state) {
        // Nothing can end it early.
        std::this_thread::sleep_for(period);
        return true;
    }
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // wait_for returns the condition's value, so the result is true only when the period ran out
    // with no stop.
    return !m_state->sleepers.wait_for(lock, period, [this] { return m_state->stopped.load(); });
}

StopToken::Wake::Wake(const StopToken& token, std::function<void()> wake) : m_state(token.m_state)
{
    if (!m_state)
        return;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->stopped) {
        wake();
        return;
    }
    m_entry = m_state->wakes.insert(m_state->wakes.end(), std::move(wake));
    m_registered = true;
}

StopToken::Wake::~Wake()
{
    if (!m_registered)
        return;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->wakes.erase(m_entry);
}

}  // namespace kl::parts
