#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace tl {

// Runs the periodic work of the device communicators (status and online
// checks, level requests) on one thread for all of them: hundreds of
// devices cost one thread and no sleeping thread per device, and a
// communicator leaves at once, without waiting for a period to end. Each
// job keeps its own due times (first run, then every period from the
// previous due time), so every device's packets keep their periods.
class PollScheduler
{
public:
    using Clock = std::chrono::steady_clock;

    // A job that runs until it is cancelled or destroyed.
    class Job
    {
    public:
        ~Job();
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

        // After it returns the work is not running and never runs again; the
        // work's captures are released here. Never call it from the work.
        void cancel();

    private:
        friend class PollScheduler;
        struct State
        {
            std::mutex runMutex;
            std::function<void()> work;
            Clock::duration period{};
        };
        explicit Job(std::shared_ptr<State> state) : m_state(std::move(state)) {}

        std::shared_ptr<State> m_state;
    };

    // The due time after `previous`: one period later, or one period from
    // now when that has already passed (a stall restarts the cadence
    // instead of catching up with a burst).
    static Clock::time_point nextDue(Clock::time_point previous, Clock::duration period);

    PollScheduler();
    // Joins the thread; never on the scheduler's own thread.
    ~PollScheduler();
    PollScheduler(const PollScheduler&) = delete;
    PollScheduler& operator=(const PollScheduler&) = delete;

    // Runs the work on the scheduler's thread at `first` and then every
    // period. Work must not block: every job of the process waits for it.
    std::unique_ptr<Job> schedule(Clock::time_point first, Clock::duration period, std::function<void()> work);

private:
    struct Due
    {
        Clock::time_point at;
        std::shared_ptr<Job::State> job;
        bool operator>(const Due& other) const { return at > other.at; }
    };

    static void runJob(const std::function<void()>& work);
    void threadProcScheduling();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> m_queue;
    std::thread m_thread;
};

}  // namespace tl
