#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace kl::parts {

// A request to stop that every wait and pause of one piece of work sees:
// whoever holds a copy may request it, and from then on sleepFor, and every
// reply wait given the token, ends at once. Copies share one state. A
// default token is never stopped (for callers that nothing interrupts).
//
// Threads: any; a stop may come from any thread while the work waits on
// its own.
class StopToken
{
    struct State;

public:
    // Never stopped; requestStop does nothing.
    StopToken() = default;
    // A token that requestStop can stop.
    static StopToken stoppable();

    // Sets the request for good and wakes whatever waits with the token.
    void requestStop() const;
    bool stopRequested() const;
    // Waits the period; false, at once, when a stop is requested before or
    // meanwhile.
    bool sleepFor(std::chrono::steady_clock::duration period) const;

    // Runs `wake` when a stop is requested while it is registered (at once
    // when one was requested before). For a wait on a condition of its own:
    // register before taking the wait's lock, and let `wake` take that lock
    // and notify, so the stop is never missed. Unregistering waits for a
    // `wake` that runs now, so what it touches may go right after.
    class Wake
    {
    public:
        Wake(const StopToken& token, std::function<void()> wake);
        ~Wake();
        Wake(const Wake&) = delete;
        Wake& operator=(const Wake&) = delete;

    private:
        std::shared_ptr<State> m_state;
        std::list<std::function<void()>>::iterator m_entry;
        bool m_registered = false;
    };

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable sleepers;
        // Read without the lock: a wait on a lock of its own reads it in
        // its condition, and its wake takes that lock while this one is held.
        std::atomic<bool> stopped{false};
        std::list<std::function<void()>> wakes;
    };

    explicit StopToken(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::shared_ptr<State> m_state;
};

}  // namespace kl::parts
