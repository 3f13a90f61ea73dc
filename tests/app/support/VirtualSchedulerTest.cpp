// Virtual time must wake its sleepers exactly as the view model's waits expect.
#include "tests/app/support/VirtualScheduler.h"
#include "tests/app/support/Wakeup.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace belvane::test {
namespace {

// The shared_ptr parameter is copied into the coroutine frame, so the scheduler lives at least as
// long as the suspended sleep. The log is a plain pointer and has to outlive the coroutine.
QCoro::Task<> sleepThenRecord(std::shared_ptr<VirtualScheduler> scheduler, std::chrono::milliseconds duration,
                              std::stop_token stop, std::vector<int>* log, int mark)
{
    co_await scheduler->sleep(duration, stop);
    log->push_back(mark);
}

TEST(VirtualSchedulerTest, WakesSleepsInDeadlineOrderOnlyWhenTimeAdvances)
{
    auto scheduler = std::make_shared<VirtualScheduler>();
    std::vector<int> log;
    const auto start = scheduler->now();
    sleepThenRecord(scheduler, 450ms, {}, &log, 450);
    sleepThenRecord(scheduler, 20ms, {}, &log, 20);
    settle();
    EXPECT_TRUE(log.empty());

    // The sleeps are filed as 450 then 20, so the log order proves sorting by deadline. At 449 ms
    // only the second is due; one more millisecond reaches 450 exactly, and a deadline equal to
    // the target counts as due.
    scheduler->advance(449ms);
    EXPECT_EQ(log, std::vector<int>{20});
    scheduler->advance(1ms);
    EXPECT_EQ(log, (std::vector<int>{20, 450}));
    EXPECT_EQ(scheduler->now() - start, 450ms);
    EXPECT_EQ(scheduler->pendingSleeps(), 0U);
}

TEST(VirtualSchedulerTest, StopEndsSleepEarlyThroughTheEventLoop)
{
    auto scheduler = std::make_shared<VirtualScheduler>();
    std::vector<int> log;
    std::stop_source stop;
    sleepThenRecord(scheduler, 30s, stop.get_token(), &log, 1);
    // Time never moves in this test, so only the stop request can end the 30-second sleep.
    stop.request_stop();
    EXPECT_TRUE(log.empty()) << "a stop callback must never resume inline";
    settle();
    EXPECT_EQ(log, std::vector<int>{1});
}

// Takes a plain reference, because a shared_ptr in the frame would keep the scheduler alive and
// its destructor would not run.
QCoro::Task<> sleepOnThenRecord(Scheduler& scheduler, std::vector<int>* log)
{
    co_await scheduler.sleep(1s, {});
    log->push_back(7);
}

TEST(VirtualSchedulerTest, DestroyedSchedulerEndsItsSleeps)
{
    std::vector<int> log;
    {
        VirtualScheduler scheduler;
        // The task runs at once up to its sleep, so a sleeper is already filed when the block
        // ends.
        sleepOnThenRecord(scheduler, &log);
    }
    settle();
    EXPECT_EQ(log, std::vector<int>{7});
}

} // namespace
} // namespace belvane::test
