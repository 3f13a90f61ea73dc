#pragma once

#include <QCoro/QCoroTask>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

namespace belvane::test {

namespace detail {

struct TaskOutcome {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, TaskOutcome* outcome, std::optional<T>* value)
{
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

inline QCoro::Task<> settle(QCoro::Task<> task, TaskOutcome* outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

} // namespace detail

// Drives the event loop until the task ends and hands back its value, or
// rethrows what it threw. For tests only: it nests an event loop. (QCoro's own
// waitFor swallows an exception and then waits for ever.)
template <typename T>
T runTask(QCoro::Task<T> task)
{
    detail::TaskOutcome outcome;
    std::optional<T> value;
    QCoro::Task<> settling = detail::settle(std::move(task), &outcome, &value);
    if (!outcome.done)
        outcome.loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task)
{
    detail::TaskOutcome outcome;
    QCoro::Task<> settling = detail::settle(std::move(task), &outcome);
    if (!outcome.done)
        outcome.loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

// Spins the event loop until pred() holds or the time runs out; returns pred().
template <typename Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > limit.count())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace belvane::test
