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

// QCoro::waitFor never returns when the task throws; this one catches first.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error)
{
    try {
        value.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
}

inline QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr& error)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
}

} // namespace detail

// Drives the event loop until the task ends and hands back its value, or
// rethrows what it threw. For tests only: it nests an event loop.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    QCoro::waitFor(detail::settle(std::move(task), value, error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor(detail::settle(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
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
