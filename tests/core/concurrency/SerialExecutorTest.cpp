/*
 * Tests an executor that runs submitted functions one after another on a single worker thread and
 * hands value or error back to the awaiting coroutine. The work notes its order and thread under a
 * lock, and the code after co_await checks that it is back on the main thread. Results arrive
 * through the event loop, which waitUntil and runTask keep turning.
 */
#include "BelvaneCore/concurrency/SerialExecutor.h"

#include "BelvaneCore/concurrency/Cancelled.h"

#include "tests/support/RunTask.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace belvane;
using belvane::test::runTask;
using belvane::test::waitUntil;

namespace {

struct ExportFailed : std::runtime_error {
    explicit ExportFailed(int c) : std::runtime_error("export failed"), code(c) {}
    int code;
};

// Filled on the worker and read by the test thread, so both sides take the mutex.
struct Order {
    std::mutex mutex;
    std::vector<int> ids;
    std::vector<QThread*> threads;
};

// The executor is only referenced and must outlive the call; the shared pointers are kept alive by
// the coroutine.
QCoro::Task<> runAndCount(SerialExecutor& executor, int id, std::shared_ptr<Order> order,
                          std::shared_ptr<std::atomic<int>> resumedOnMain)
{
    auto note = [id, order] {
        std::scoped_lock lock(order->mutex);
        order->ids.push_back(id);
        order->threads.push_back(QThread::currentThread());
    };
    co_await executor.run(std::move(note));
    // A resumption on the wrong thread is not counted, so the test's wait for 50 would fail.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        ++*resumedOnMain;
}

TEST(SerialExecutor, runsWorkInOrderOnOneWorkerThread)
{
    SerialExecutor executor;
    auto order = std::make_shared<Order>();
    auto resumedOnMain = std::make_shared<std::atomic<int>>(0);
    std::vector<QCoro::Task<>> tasks;
    for (int id = 0; id < 50; ++id)
        tasks.push_back(runAndCount(executor, id, order, resumedOnMain));
    ASSERT_TRUE(waitUntil([&] { return *resumedOnMain == 50; }));

    std::scoped_lock lock(order->mutex);
    std::vector<int> expected(50);
    for (int id = 0; id < 50; ++id)
        expected[id] = id;
    EXPECT_EQ(order->ids, expected);
    // All 50 entries must name the same thread, and not the main one.
    for (QThread* thread : order->threads) {
        EXPECT_EQ(thread, order->threads.front());
        EXPECT_NE(thread, QCoreApplication::instance()->thread());
    }
}

TEST(SerialExecutor, returnsTheValueEvenAMoveOnlyOne)
{
    SerialExecutor executor;
    auto value = runTask(executor.run([] { return std::make_unique<int>(7); }));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 7);
}

TEST(SerialExecutor, rethrowsTheTypedErrorOnTheAwaitingThread)
{
    SerialExecutor executor;
    try {
        runTask(executor.run([]() -> int { throw ExportFailed(3); }));
        FAIL() << "the worker's error was not rethrown";
    } catch (const ExportFailed& error) {
        EXPECT_EQ(error.code, 3);
    }

    // Turns the thrown error into an exception_ptr. If nothing is thrown the result is null, which
    // isCancellation rejects, so the test fails in that case too.
    auto cancelled = [&]() -> std::exception_ptr {
        try {
            runTask(executor.run([] { throw Cancelled{}; }));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }();
    EXPECT_TRUE(isCancellation(cancelled));
}

// The closing brace of the block destroys the executor while work is still queued. The destructor
// must wait for all five functions, hence the count of 5 straight after it, and the tasks must
// still deliver 0 to 4 once the executor is gone.
TEST(SerialExecutor, destructionWaitsForQueuedWorkAndAwaitersStillResume)
{
    auto ran = std::make_shared<std::atomic<int>>(0);
    std::vector<QCoro::Task<int>> tasks;
    {
        SerialExecutor executor;
        for (int i = 0; i < 5; ++i)
            tasks.push_back(executor.run([ran, i] {
                QThread::msleep(5);
                ++*ran;
                return i;
            }));
    }
    EXPECT_EQ(*ran, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(runTask(std::move(tasks[i])), i);
}

} // namespace
