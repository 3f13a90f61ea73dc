/*
 * Parks each waiter on its own stream, which gets no value and is simply finished to wake it.
 */
#include "tests/support/fakes/Gate.h"

#include <algorithm>
#include <utility>

namespace belvane::test {

const char* GateGone::what() const noexcept
{
    return "the gate was destroyed while waiting";
}

Gate::~Gate()
{
    // Set before open(), so woken waiters find it and throw GateGone.
    m_state->gone = true;
    open(*m_state);
}

void Gate::hold()
{
    m_state->held = true;
}

void Gate::release()
{
    open(*m_state);
}

void Gate::open(State& state)
{
    state.held = false;
    auto waiters = std::exchange(state.waiters, {});
    for (auto& waiter : waiters)
        waiter.finish();
}

int Gate::waiting() const
{
    // A stopped waiter stays listed until the gate opens, so ended ones are skipped.
    return static_cast<int>(std::count_if(m_state->waiters.begin(), m_state->waiters.end(),
                                          [](const auto& waiter) { return !waiter.isTerminated(); }));
}

QCoro::Task<> Gate::pass(std::stop_token stop)
{
    if (!m_state->held)
        co_return;
    // The gate may be destroyed during the wait, so only this copy is used afterwards.
    const std::shared_ptr<State> state = m_state;
    auto [opened, continuation] = AsyncStream<bool>::make(StreamBuffering::unbounded());
    state->waiters.push_back(continuation);
    // Ends with release() (the stream finishes), the gate's end or the stop.
    co_await opened.next(stop);
    if (state->gone)
        throw GateGone();
    throwIfCancelled(stop);
}

} // namespace belvane::test
