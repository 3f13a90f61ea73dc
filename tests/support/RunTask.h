#pragma once

#include <QCoro/QCoroTask>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace belvane::test {

// How long runTask waits unless the test says otherwise: far longer than any
// quick task takes, far shorter than CTest's timeout. Sanitised builds run
// several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerSlowdown = 4;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
inline constexpr std::chrono::milliseconds kTaskLimit = std::chrono::seconds(10) * kSanitizerSlowdown;
// For the tasks that legitimately take long: the sound server's real-time
// playback and recording, exports, analyses of long files.
inline constexpr std::chrono::milliseconds kLongTaskLimit = std::chrono::seconds(60) * kSanitizerSlowdown;

// Thrown by runTask when the task did not end in time; the test has already
// been failed with the place that waited.
struct TaskTimedOut : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {

// Shared with the settling coroutine, which may outlive a wait that timed
// out and must not then write into its finished stack frame.
template <typename T>
struct Settlement {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};

// QCoro::waitFor never ends when the task throws; this one carries the error out.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Settlement<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value.emplace();
        } else {
            state->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

[[noreturn]] inline void taskTimedOut(std::chrono::milliseconds limit, const std::source_location& where)
{
    const std::string text = "the task awaited at " + std::string(where.file_name()) + ":"
        + std::to_string(where.line()) + " did not end within " + std::to_string(limit.count()) + " ms";
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << text;
    throw TaskTimedOut(text);
}

} // namespace detail

// Drives the event loop until the task ends and hands back its value, or
// rethrows what it threw. A task that does not end within the limit fails the
// test, naming the place that waited, and throws TaskTimedOut. For tests
// only: it nests an event loop.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = kTaskLimit,
          std::source_location where = std::source_location::current())
{
    const auto state = std::make_shared<detail::Settlement<T>>();
    auto settling = detail::settle(std::move(task), state);
    if (!state->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &state->loop, &QEventLoop::quit);
        timer.start(limit);
        state->loop.exec();
    }
    if (!state->done)
        detail::taskTimedOut(limit, where);
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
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
