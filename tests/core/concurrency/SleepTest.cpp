/*
 * Tests sleepFor, an awaitable wait that a stop token can cut short. A stop during the wait ends
 * it through the event loop of the sleeping thread, while a token stopped beforehand makes the
 * task ready at once. Ending early is a normal return, not an exception.
 */
#include "BelvaneCore/concurrency/Sleep.h"

#include "tests/support/RunTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace belvane;
using namespace std::chrono_literals;
using belvane::test::runTask;
using belvane::test::waitUntil;

namespace {

QCoro::Task<> sleepAndNote(std::chrono::milliseconds duration, std::stop_token stop, std::shared_ptr<QThread*> resumedOn)
{
    co_await sleepFor(duration, std::move(stop));
    *resumedOn = QThread::currentThread();
}

TEST(Sleep, waitsAtLeastItsDuration)
{
    QElapsedTimer timer;
    timer.start();
    runTask(sleepFor(30ms));
    // elapsed() counts whole milliseconds, so the bound is one below the 30 requested.
    EXPECT_GE(timer.elapsed(), 29);
}

TEST(Sleep, endsEarlyWhenStopFiresOnAnotherThread)
{
    std::stop_source stop;
    auto resumedOn = std::make_shared<QThread*>(nullptr);
    // With an hour to sleep, only the stop can make the task ready within the test.
    auto task = sleepAndNote(1h, stop.get_token(), resumedOn);
    std::thread stopper([&stop] { stop.request_stop(); });
    stopper.join();
    ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
    EXPECT_EQ(*resumedOn, QCoreApplication::instance()->thread());
}

// Even a stop from the sleeper's own thread leaves the task unready until the event loop runs.
TEST(Sleep, stopNeverResumesInline)
{
    std::stop_source stop;
    auto task = sleepFor(1h, stop.get_token());
    stop.request_stop();
    EXPECT_FALSE(task.isReady());
    EXPECT_TRUE(waitUntil([&] { return task.isReady(); }));
}

TEST(Sleep, anAlreadyStoppedTokenReturnsAtOnce)
{
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(sleepFor(1h, stop.get_token()).isReady());
}

TEST(Sleep, aStopAfterTheTimerFiredChangesNothing)
{
    std::stop_source stop;
    auto task = sleepFor(1ms, stop.get_token());
    ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
    stop.request_stop();
    // Lets anything the late stop might have posted run before the final check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(task.isReady());
}

} // namespace
