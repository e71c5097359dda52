#include "common/parts/stoppablemutex.h"
#include "tests/support/devicetestsupport.h"
#include "tests/support/testprinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

using kl::parts::StoppableMutex;
using kl::parts::StopToken;

TEST(StoppableMutex, OneHolderAtATimeAndAStopEndsTheWaitForTheTurn)
{
    StoppableMutex mutex;
    auto holder = std::make_unique<StoppableMutex::Turn>(mutex, StopToken::stoppable());
    ASSERT_TRUE(holder->owns());

    // Stopped while it waits: it gives up, and the holder keeps the turn.
    const StopToken stop = StopToken::stoppable();
    std::atomic<bool> started{false};
    auto waiting = std::async(std::launch::async, [&] {
        started = true;
        const StoppableMutex::Turn turn(mutex, stop);
        return turn.owns();
    });
    ASSERT_TRUE(waitWithoutEvents([&] { return started.load(); }));
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "it waits its turn";
    stop.requestStop();
    ASSERT_EQ(waiting.wait_for(std::chrono::milliseconds(EXPECTED_WITHIN_MS)), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    EXPECT_TRUE(holder->owns());

    // Stopped before, it never waits; a waiter without a stop gets the
    // turn once the holder lets go.
    EXPECT_FALSE(StoppableMutex::Turn(mutex, stop).owns());
    auto next = std::async(std::launch::async, [&] { return StoppableMutex::Turn(mutex, StopToken()).owns(); });
    holder.reset();
    ASSERT_EQ(next.wait_for(std::chrono::milliseconds(EXPECTED_WITHIN_MS)), std::future_status::ready);
    EXPECT_TRUE(next.get());
    EXPECT_TRUE(StoppableMutex::Turn(mutex, StopToken::stoppable()).owns()) << "released again";
}
