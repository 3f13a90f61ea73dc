/*
 * Supplies the real-time scheduler, which reads the steady clock and hands each wait with its stop
 * token to sleepFor().
 */
#include "BelvaneApp/viewmodel/Scheduler.h"

#include "BelvaneCore/concurrency/Sleep.h"

namespace belvane {

Scheduler::~Scheduler() = default;

// Negative when `to` lies before `from`; points 1500 ms apart give 1.5.
double secondsBetween(Scheduler::Clock::time_point from, Scheduler::Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

namespace {

class PreciseScheduler final : public Scheduler {
public:
    Clock::time_point now() const override { return Clock::now(); }

    QCoro::Task<> sleep(std::chrono::milliseconds duration, std::stop_token stop) override
    {
        return sleepFor(duration, std::move(stop));
    }
};

} // namespace

std::shared_ptr<Scheduler> makePreciseScheduler()
{
    return std::make_shared<PreciseScheduler>();
}

} // namespace belvane
