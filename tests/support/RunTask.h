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

// QCoro::waitFor never ends when the task throws; this one carries the error out.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error, bool& done,
                     QEventLoop& loop)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

// Drives the event loop until the task ends and hands back its value, or
// rethrows what it threw. For tests only: it nests an event loop.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto settling = detail::settle(std::move(task), value, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto settling = detail::settle(std::move(task), error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// Keeps a task running in the event loop while the test goes on, and holds its
// outcome once it ends. Stays where it was made: the task refers to it.
template <typename T>
struct RunningTask {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QCoro::Task<> task;

    explicit RunningTask(QCoro::Task<T> work)
        : task(settle(std::move(work)))
    {
    }
    RunningTask(const RunningTask&) = delete;
    RunningTask& operator=(const RunningTask&) = delete;

private:
    QCoro::Task<> settle(QCoro::Task<T> work)
    {
        try {
            value.emplace(co_await std::move(work));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    }
};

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
