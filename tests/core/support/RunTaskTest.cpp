#include "tests/support/RunTask.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <source_location>
#include <string>

namespace belvane::test {
namespace {

using namespace std::chrono_literals;

// Ends only when the object is renamed; nothing renames it in time.
QCoro::Task<int> untilRenamed(QObject& object)
{
    co_await qCoro(&object, &QObject::objectNameChanged);
    co_return 7;
}

QCoro::Task<int> after(std::chrono::milliseconds delay)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    co_return 3;
}

// A task that never ends fails the test within its bound, naming the place
// that waited, and when it does end later it writes into nothing that is gone.
TEST(RunTask, aTaskThatDoesNotEndFailsWithThePlaceThatWaited)
{
    QObject never;
    QElapsedTimer clock;
    clock.start();
    const std::source_location here = std::source_location::current();
    const std::string expected = std::string(here.file_name()) + ":" + std::to_string(here.line())
        + " did not end within 200 ms";
    bool thrown = false;
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                runTask(untilRenamed(never), 200ms, here);
            } catch (const TaskTimedOut&) {
                thrown = true;
            }
        },
        expected);
    EXPECT_TRUE(thrown);
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_LT(clock.elapsed(), 5000);

    never.setObjectName(QStringLiteral("late"));
    QCoreApplication::processEvents();
}

TEST(RunTask, aTaskWithinItsBoundHandsBackItsValue)
{
    EXPECT_EQ(runTask(after(300ms), 5s), 3);
    EXPECT_NO_THROW(runTask([]() -> QCoro::Task<> { co_return; }()));
}

} // namespace
} // namespace belvane::test
