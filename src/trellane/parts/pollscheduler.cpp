/*
 * Runs all scheduled jobs on one thread from a priority queue ordered by due time. schedule pushes
 * a shared job state and wakes the thread. The thread pops the earliest due entry, runs its work
 * under the job's runMutex, and requeues it at nextDue unless the work has been cleared. cancel
 * clears the work under that same mutex. It therefore waits for a running call to finish, and the
 * job is not requeued afterwards.
 */
#include "trellane/parts/pollscheduler.h"

#include "common/logging/logger.h"

namespace tl {

PollScheduler::Job::~Job()
{
    cancel();
}

void PollScheduler::Job::cancel()
{
    // The work is swapped out under the lock, but it is destroyed after the lock is released, when
    // `released` leaves scope. Its captures are therefore freed without runMutex held.
    std::function<void()> released;
    {
        std::lock_guard<std::mutex> lock(m_state->runMutex);
        released.swap(m_state->work);
    }
}

PollScheduler::Clock::time_point PollScheduler::nextDue(Clock::time_point previous, Clock::duration period)
{
    const auto next = previous + period;
    const auto now = Clock::now();
    // Example with a 400 ms period: previous 0 and now 300 give 400; previous 0 and now 1000 give
    // 1400.
    return next < now ? now + period : next;
}

PollScheduler::PollScheduler() : m_thread(&PollScheduler::threadProcScheduling, this) {}

PollScheduler::~PollScheduler()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

std::unique_ptr<PollScheduler::Job> PollScheduler::schedule(Clock::time_point first, Clock::duration period,
                                                            std::function<void()> work)
{
    auto state = std::make_shared<Job::State>();
    state->work = std::move(work);
    state->period = period;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push(Due{first, state});
    }
    m_wake.notify_all();
    // The state is shared with the queue entry, so a cancelled job's state lives until its next
    // due time, when the thread drops it.
    return std::unique_ptr<Job>(new Job(state));
}

void PollScheduler::runJob(const std::function<void()>& work)
{
    // A failing job neither ends the thread nor stops the other jobs.
    try {
        work();
    } catch (const std::exception& e) {
        LOG_ERROR() << "PollScheduler job error:" << QString::fromLocal8Bit(e.what());
    } catch (...) {
        LOG_ERROR() << "PollScheduler job unknown exception";
    }
}

void PollScheduler::threadProcScheduling()
{
    try {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            if (m_queue.empty()) {
                m_wake.wait(lock);
                continue;
            }
            const Clock::time_point at = m_queue.top().at;
            // The top is checked again after every wake, because a newly scheduled job may be due
            // earlier.
            if (at > Clock::now()) {
                // Woken early by a new job, a cancellation or the destructor.
                m_wake.wait_until(lock, at);
                continue;
            }
            Due due = m_queue.top();
            m_queue.pop();
            // m_mutex is released while the work runs, so schedule and the destructor are not
            // blocked by it. Only a cancel of this job waits, on runMutex.
            lock.unlock();
            bool running;
            {
                std::lock_guard<std::mutex> run(due.job->runMutex);
                running = static_cast<bool>(due.job->work);
                if (running)
                    runJob(due.job->work);
            }
            lock.lock();
            // Work that has been cleared is not requeued; this is how cancelled jobs leave the
            // queue.
            if (running)
                m_queue.push(Due{nextDue(due.at, due.job->period), due.job});
        }
    } catch (const std::exception& e) {
        LOG_ERROR() << "PollScheduler::threadProcScheduling error:" << QString::fromLocal8Bit(e.what());
    } catch (...) {
        LOG_ERROR() << "PollScheduler::threadProcScheduling unknown exception";
    }
}

}  // namespace tl
