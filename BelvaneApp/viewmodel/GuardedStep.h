#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

#include <utility>

// Awaits one step of a task and ends the calling coroutine, returning the
// optional rest of the arguments, when `current` (the task's TaskCurrency)
// says afterwards that the task was superseded, stopped or its owner is gone.
// A macro, because only the coroutine itself can co_return.
#define BELVANE_STEP(current, step, ...)                                                                               \
    do {                                                                                                               \
        auto belvaneStep = (step);                                                                                     \
        co_await std::move(belvaneStep);                                                                               \
        if (!(current)())                                                                                              \
            co_return __VA_ARGS__;                                                                                     \
    } while (false)

namespace belvane {

// A step whose result lands in `target`, which belongs to the awaiting frame
// and so outlives the step: BELVANE_STEP(current, into(position, ask())).
template <typename T, typename Target>
QCoro::Task<> into(Target& target, QCoro::Task<T> step)
{
    target = co_await std::move(step);
}

// One of an object's own coroutines as a spawned task's body, run only if the
// object still exists when the task starts.
template <typename Owner, typename Result, typename... Params, typename... Args>
QCoro::Task<> runStep(QPointer<Owner> self, QCoro::Task<Result> (Owner::*step)(Params...), Args... args)
{
    if (!self)
        co_return;
    QCoro::Task<Result> running = (self.data()->*step)(std::move(args)...);
    co_await std::move(running);
}

} // namespace belvane
