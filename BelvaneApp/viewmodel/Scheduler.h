#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <stop_token>

namespace belvane {

// The view model's clock and sleeps. Production uses the steady clock and
// precise timers; tests swap in virtual time so long waits cost nothing.
class Scheduler {
public:
    using Clock = std::chrono::steady_clock;

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    virtual ~Scheduler();

    virtual Clock::time_point now() const = 0;

    // Resumes through the event loop after `duration`, or earlier once `stop`
    // fires; never throws. A caller that must not be cut short passes no token.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration, std::stop_token stop = {}) = 0;
};

// Seconds between two points of the scheduler's clock, as the views show them.
double secondsBetween(Scheduler::Clock::time_point from, Scheduler::Clock::time_point to);

// The steady clock and a precise single-shot timer.
std::shared_ptr<Scheduler> makePreciseScheduler();

} // namespace belvane
