#include "tests/support/fakes/Gate.h"

#include "BelvaneCore/Cancelled.h"

#include <algorithm>
#include <utility>

namespace belvane::test {

Gate::~Gate()
{
    release();
}

void Gate::hold()
{
    m_held = true;
}

void Gate::release()
{
    m_held = false;
    auto waiters = std::exchange(m_waiters, {});
    for (auto& waiter : waiters)
        waiter.finish();
}

int Gate::waiting() const
{
    return static_cast<int>(std::count_if(m_waiters.begin(), m_waiters.end(),
                                          [](const auto& waiter) { return !waiter.isTerminated(); }));
}

QCoro::Task<> Gate::pass(std::stop_token stop)
{
    if (!m_held)
        co_return;
    auto [opened, continuation] = AsyncStream<bool>::make(StreamBuffering::unbounded());
    m_waiters.push_back(continuation);
    // Ends with release() (the stream finishes) or with the stop.
    co_await opened.next(stop);
    throwIfCancelled(stop);
}

} // namespace belvane::test
