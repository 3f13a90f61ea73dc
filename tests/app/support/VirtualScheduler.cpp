/*
 * Runs coroutine sleeps against a simulated clock. A sleep files its deadline and suspends on a
 * shared Wakeup; advance() then steps the clock from one deadline to the next, wakes the earliest
 * sleeper and settles the event loop, so a continuation can file a new sleep before the next
 * deadline is chosen. A stop request or the destructor wakes the same Wakeup without moving time.
 */
#include "tests/app/support/VirtualScheduler.h"

#include "tests/app/support/Wakeup.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>

namespace belvane::test {

void settle()
{
    // A wake-up may post the next one (a spawned start, a stream resume); a few
    // rounds let such chains run out. Deferred deletes are part of the turn too.
    for (int round = 0; round < 32; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

VirtualScheduler::VirtualScheduler()
    : m_now(Clock::time_point() + std::chrono::hours(1))
{
}

VirtualScheduler::~VirtualScheduler()
{
    for (const auto& sleeper : m_sleepers)
        sleeper.wakeup->wake();
}

QCoro::Task<> VirtualScheduler::sleep(std::chrono::milliseconds duration, std::stop_token stop)
{
    m_requested.push_back(duration);
    auto wakeup = std::make_shared<Wakeup>();
    // A negative duration falls due at the current time, while m_requested keeps it as asked. The
    // order number separates equal deadlines by call order.
    m_sleepers.push_back({m_now + std::max(duration, std::chrono::milliseconds(0)), m_nextOrder++, wakeup});
    std::stop_callback onStop(stop, [wakeup] { wakeup->wake(); });
    // After resuming, this frame touches no member of the scheduler, so it can finish after the
    // destructor has run.
    co_await *wakeup;
}

void VirtualScheduler::advance(std::chrono::milliseconds duration)
{
    const Clock::time_point target = m_now + duration;
    settle();
    while (true) {
        // Stopped sleeps are still listed here; without this the clock would step to their
        // deadlines as well.
        std::erase_if(m_sleepers, [](const Sleeper& sleeper) { return sleeper.wakeup->isWoken(); });
        const auto next = std::min_element(m_sleepers.begin(), m_sleepers.end(), [](const Sleeper& a, const Sleeper& b) {
            return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
        });
        if (next == m_sleepers.end() || next->deadline > target)
            break;
        m_now = std::max(m_now, next->deadline);
        // Erasing the entry invalidates `next`, so this copy keeps the Wakeup reachable for the
        // call below.
        const std::shared_ptr<Wakeup> wakeup = next->wakeup;
        m_sleepers.erase(next);
        wakeup->wake();
        settle();
    }
    m_now = target;
    settle();
}

std::size_t VirtualScheduler::pendingSleeps() const
{
    return static_cast<std::size_t>(
        std::count_if(m_sleepers.begin(), m_sleepers.end(), [](const Sleeper& sleeper) { return !sleeper.wakeup->isWoken(); }));
}

} // namespace belvane::test
