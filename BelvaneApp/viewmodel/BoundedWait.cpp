/*
 * Polls two caller-supplied predicates on the scheduler's clock until the work settles, its task
 * is superseded or the limit passes; waitUntilSettled() narrows that outcome to a bool.
 */
#include "BelvaneApp/viewmodel/BoundedWait.h"

namespace belvane {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds pollInterval = 20ms;
constexpr std::chrono::milliseconds waitLimit = 30s;

} // namespace

QCoro::Task<BoundedWaitOutcome> waitWhileBusy(std::shared_ptr<Scheduler> scheduler, std::function<bool()> current,
                                              std::function<bool()> busy)
{
    const Scheduler::Clock::time_point deadline = scheduler->now() + waitLimit;
    for (;;) {
        if (!current())
            co_return BoundedWaitOutcome::superseded;
        if (!busy())
            co_return BoundedWaitOutcome::settled;
        // Tested after both predicates, so work that ends during the last pause still counts as
        // settled, though the wait then ends slightly past the limit.
        if (scheduler->now() >= deadline)
            co_return BoundedWaitOutcome::timedOut;
        QCoro::Task<> pausing = scheduler->sleep(pollInterval);
        co_await std::move(pausing);
    }
}

QCoro::Task<bool> waitUntilSettled(std::shared_ptr<Scheduler> scheduler, std::function<bool()> current,
                                   std::function<bool()> busy, std::function<void()> timedOut)
{
    QCoro::Task<BoundedWaitOutcome> waiting = waitWhileBusy(std::move(scheduler), std::move(current), std::move(busy));
    const BoundedWaitOutcome outcome = co_await std::move(waiting);
    if (outcome == BoundedWaitOutcome::timedOut)
        timedOut();
    // A superseded wait gives false as well, but without calling timedOut, so false alone does not
    // mean that the limit was reached.
    co_return outcome == BoundedWaitOutcome::settled;
}

} // namespace belvane
