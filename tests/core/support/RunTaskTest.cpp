#include "tests/support/RunTask.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <source_location>
#include <string>
#include <utility>

namespace belvane::test {
namespace {

using namespace std::chrono_literals;

// A suspension that ends only when the test opens it.
struct Gate {
    std::coroutine_handle<> waiting;

    void open() { std::exchange(waiting, nullptr).resume(); }

    auto operator co_await()
    {
        struct Awaiter {
            Gate& gate;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { gate.waiting = handle; }
            void await_resume() const noexcept { }
        };
        return Awaiter{*this};
    }
};

QCoro::Task<int> behind(Gate& gate)
{
    co_await gate;
    co_return 7;
}

// A task that never ends fails the test within its bound, naming the place
// that waited, and when it does end later it writes into nothing that is gone.
TEST(RunTask, aTaskThatDoesNotEndFailsWithThePlaceThatWaited)
{
    Gate late;
    QElapsedTimer clock;
    clock.start();
    const std::source_location here = std::source_location::current();
    const std::string expected = std::string(here.file_name()) + ":" + std::to_string(here.line())
        + " did not end within 200 ms";
    bool thrown = false;
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                runTask(behind(late), 200ms, here);
            } catch (const TaskTimedOut&) {
                thrown = true;
            }
        },
        expected);
    EXPECT_TRUE(thrown);
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_LT(clock.elapsed(), 5000);

    ASSERT_TRUE(late.waiting);
    late.open();
}

TEST(RunTask, aTaskWithinItsBoundHandsBackItsValue)
{
    Gate gate;
    QTimer::singleShot(300ms, [&gate] { gate.open(); });
    EXPECT_EQ(runTask(behind(gate), 5s), 7);
    EXPECT_NO_THROW(runTask([]() -> QCoro::Task<> { co_return; }()));
}

} // namespace
} // namespace belvane::test
