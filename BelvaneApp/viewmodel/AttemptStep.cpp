/*
 * Awaits a step inside a try block, so its exception is stored and the awaiting coroutine carries
 * on normally.
 */
#include "BelvaneApp/viewmodel/AttemptStep.h"

#include <utility>

namespace belvane {

QCoro::Task<> attempt(QCoro::Task<> step, std::exception_ptr& failure)
{
    try {
        co_await std::move(step);
    } catch (...) {
        failure = std::current_exception();
    }
}

QCoro::Task<> attempt(QCoro::Task<> step)
{
    std::exception_ptr ignored;
    QCoro::Task<> running = attempt(std::move(step), ignored);
    co_await std::move(running);
}

} // namespace belvane
