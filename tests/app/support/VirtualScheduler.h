#pragma once

#include "BelvaneApp/viewmodel/Scheduler.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace belvane::test {

class Wakeup;

// Virtual time for the view model: sleeps wait until the test advances the
// clock past their deadline, so a 30-second wait costs a test nothing. Wake-ups
// go through the event loop, in deadline order, with the event loop settled
// between two deadlines. Sleeps still waiting when the scheduler goes end at once.
class VirtualScheduler final : public Scheduler {
public:
    VirtualScheduler();
    ~VirtualScheduler() override;

    Clock::time_point now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration, std::stop_token stop) override;

    // Moves the clock forward by `duration`, waking every sleep that falls due.
    void advance(std::chrono::milliseconds duration);

    // Sleeps that have neither fallen due nor been stopped.
    std::size_t pendingSleeps() const;
    // The durations asked for by every sleep so far, in call order.
    const std::vector<std::chrono::milliseconds>& requestedSleeps() const { return m_requested; }

private:
    struct Sleeper {
        Clock::time_point deadline;
        std::uint64_t order = 0;
        std::shared_ptr<Wakeup> wakeup;
    };

    Clock::time_point m_now;
    std::uint64_t m_nextOrder = 0;
    std::vector<Sleeper> m_sleepers;
    std::vector<std::chrono::milliseconds> m_requested;
};

} // namespace belvane::test
