#pragma once

#include <QCoro/QCoroTask>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <chrono>
#include <utility>

namespace belvane::test {

// Drives the event loop until the task ends and hands back its value, or
// rethrows what it threw. For tests only: it nests an event loop.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

inline void runTask(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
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
