/*
 * Tests spawn, which returns a handle first and starts the coroutine body on a later turn of the
 * event loop. The handle can cancel the body through its stop token and be joined by several
 * waiters. Cancelling is only a request that the body has to look at, and neither an escaping
 * error nor a dropped handle stops the task from running to its end.
 */
#include "BelvaneCore/concurrency/Spawn.h"

#include "BelvaneCore/concurrency/Sleep.h"

#include "tests/support/RunTask.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace belvane;
using namespace std::chrono_literals;
using belvane::test::runTask;
using belvane::test::waitUntil;

namespace {

// Notes its id only after the join, so order shows who was resumed and in what sequence.
QCoro::Task<> joinInto(std::shared_ptr<SpawnedTask> task, std::shared_ptr<std::vector<int>> order, int id)
{
    co_await task->join();
    order->push_back(id);
}

TEST(Spawn, bodyStartsOnTheNextEventLoopTurnAfterTheHandleIsStored)
{
    std::shared_ptr<SpawnedTask> handle;
    bool sawHandle = false;
    bool ran = false;
    // Captures locals by reference, which works because the test waits for the body to finish
    // before it returns.
    handle = spawn([&](std::stop_token) -> QCoro::Task<> {
        ran = true;
        sawHandle = handle != nullptr;
        co_return;
    });
    EXPECT_FALSE(ran);
    EXPECT_FALSE(handle->isFinished());
    ASSERT_TRUE(waitUntil([&] { return handle->isFinished(); }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(sawHandle);
}

TEST(Spawn, aCapturingLambdaBodyKeepsItsCapturesAcrossSuspensions)
{
    auto out = std::make_shared<QString>();
    // text lives in the lambda object, not in the coroutine frame, so spawn has to keep the lambda
    // itself until the body is done. The two sleeps make the body read text well after spawn
    // returned.
    auto task = spawn([text = QStringLiteral("noch da"), out](std::stop_token) -> QCoro::Task<> {
        co_await sleepFor(1ms);
        co_await sleepFor(1ms);
        *out = text;
    });
    runTask(task->join());
    EXPECT_EQ(*out, QStringLiteral("noch da"));
}

TEST(Spawn, severalJoinersResumeAfterTheBodyEnds)
{
    // A stop source separate from the task's own token, so the body ends normally and not by
    // cancel().
    auto release = std::make_shared<std::stop_source>();
    auto task = spawn([release](std::stop_token) -> QCoro::Task<> { co_await sleepFor(1h, release->get_token()); });
    auto order = std::make_shared<std::vector<int>>();
    auto a = joinInto(task, order, 1);
    auto b = joinInto(task, order, 2);
    auto c = joinInto(task, order, 3);
    // Starts the body and lets it reach its sleep; no joiner may have resumed yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(order->empty());

    release->request_stop();
    ASSERT_TRUE(waitUntil([&] { return order->size() == 3; }));
    EXPECT_EQ(*order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(task->isFinished());

    // Joining a finished task is ready at once and needs no event loop.
    auto late = task->join();
    EXPECT_TRUE(late.isReady());
}

TEST(Spawn, cancelStopsTheBodyAtItsNextCheck)
{
    auto task = spawn([](std::stop_token stop) -> QCoro::Task<> {
        while (!stop.stop_requested())
            co_await sleepFor(1h, stop);
    });
    // Gets the body into its one-hour sleep, so that cancel() has to interrupt a wait already
    // under way.
    QCoreApplication::processEvents();
    task->cancel();
    EXPECT_TRUE(task->stopToken().stop_requested());
    runTask(task->join());
    EXPECT_TRUE(task->isFinished());
}

// Cancelling early does not skip the body; it starts as usual and can do its own cleanup after
// seeing the stopped token.
TEST(Spawn, aBodyCancelledBeforeItStartsStillRunsWithTheStoppedToken)
{
    auto sawStop = std::make_shared<bool>(false);
    auto task = spawn([sawStop](std::stop_token stop) -> QCoro::Task<> {
        *sawStop = stop.stop_requested();
        co_return;
    });
    task->cancel();
    runTask(task->join());
    EXPECT_TRUE(*sawStop);
}

// join() reports only that the body ended: the error does not reach the joiner.
TEST(Spawn, anEscapingErrorIsDroppedAndTheTaskFinishes)
{
    auto task = spawn([](std::stop_token) -> QCoro::Task<> {
        co_await sleepFor(1ms);
        throw std::runtime_error("nobody hears this");
    });
    runTask(task->join());
    EXPECT_TRUE(task->isFinished());
}

TEST(Spawn, aDroppedHandleDoesNotEndTheBody)
{
    auto done = std::make_shared<bool>(false);
    // The returned handle is destroyed at the end of this statement, before the body has started.
    spawn([done](std::stop_token) -> QCoro::Task<> {
        co_await sleepFor(1ms);
        *done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return *done; }));
}

} // namespace
