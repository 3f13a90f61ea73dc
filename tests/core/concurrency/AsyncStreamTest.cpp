/*
 * Exercises AsyncStream, whose continuation yields values from any thread while one consumer
 * awaits next(). A yield either reaches a waiting consumer or goes to a buffer whose limit decides
 * what is kept; finishing, a stop request, destroying the stream or dropping the last continuation
 * ends it. The consumer is resumed through its own thread's event loop and not inline, so the
 * tests turn that loop with waitUntil or runTask before they look at Seen. Termination callbacks
 * are counted to show that they run once however the stream ends.
 */
#include "BelvaneCore/concurrency/AsyncStream.h"

#include "tests/support/RunTask.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace belvane;
using belvane::test::runTask;
using belvane::test::waitUntil;

namespace {

using IntStream = AsyncStream<int>;

// The code lets a catch block show that both the type and the content of the error came through
// the stream.
struct StreamFailed : std::runtime_error {
    explicit StreamFailed(int c) : std::runtime_error("stream failed"), code(c) {}
    int code;
};

// What one consumer saw; written only on the consumer's thread.
struct Seen {
    std::vector<int> values;
    bool ended = false;
    // Counted by awaitOne alone; consumeAll leaves it at 0.
    int resumptions = 0;
    QThread* resumedOn = nullptr;
};

// Collects values until next() gives nullopt, so it only completes once the stream has ended. It
// holds a reference, and the stream must outlive the task.
QCoro::Task<std::vector<int>> drain(IntStream& stream)
{
    std::vector<int> values;
    while (auto value = co_await stream.next())
        values.push_back(*value);
    co_return values;
}

// One next() whose outcome lands in seen. Takes the stream's owner by pointer
// so a test can destroy the stream while this waits.
QCoro::Task<> awaitOne(IntStream* stream, std::stop_token stop, std::shared_ptr<Seen> seen)
{
    auto value = co_await stream->next(stop);
    ++seen->resumptions;
    seen->resumedOn = QThread::currentThread();
    if (value)
        seen->values.push_back(*value);
    else
        seen->ended = true;
}

// The shared pointers are taken by value, so the coroutine itself keeps the stream and seen alive
// across its suspensions.
QCoro::Task<> consumeAll(std::shared_ptr<IntStream> stream, std::stop_token stop, std::shared_ptr<Seen> seen)
{
    while (auto value = co_await stream->next(stop)) {
        seen->values.push_back(*value);
        seen->resumedOn = QThread::currentThread();
    }
    seen->ended = true;
}

// Publishes what it saw through done, the one thing the test thread reads before the end.
QCoro::Task<> consumeUntilEnd(std::shared_ptr<IntStream> stream, std::shared_ptr<Seen> seen,
                              std::shared_ptr<std::atomic<bool>> done)
{
    co_await consumeAll(stream, {}, seen);
    done->store(true);
}

// One buffering policy with what each yield must report and what a consumer arriving later must
// still get.
struct PolicyRow {
    const char* name;
    StreamBuffering buffering;
    std::vector<YieldResult> yields; // results of yielding 1, 2, 3, ...
    std::vector<int> received;
};

class StreamPolicy : public testing::TestWithParam<PolicyRow> {};

constexpr auto enq = YieldResult::enqueued;
constexpr auto drop = YieldResult::dropped;

// Under newest(2) all five yields are enqueued because each new value pushes out the oldest,
// leaving 4 and 5. Under oldest(2) the values 1 and 2 fill the buffer and 3, 4 and 5 are dropped.
// With a limit of zero both policies report dropped.
INSTANTIATE_TEST_SUITE_P(
    Buffering, StreamPolicy,
    testing::Values(PolicyRow{"unboundedKeepsAll", StreamBuffering::unbounded(), {enq, enq, enq, enq, enq}, {1, 2, 3, 4, 5}},
                    PolicyRow{"newestTwoDropsOldest", StreamBuffering::newest(2), {enq, enq, enq, enq, enq}, {4, 5}},
                    PolicyRow{"newestOneKeepsLast", StreamBuffering::newest(1), {enq, enq, enq}, {3}},
                    PolicyRow{"newestZeroKeepsNone", StreamBuffering::newest(0), {drop, drop}, {}},
                    PolicyRow{"oldestTwoRefusesNewer", StreamBuffering::oldest(2), {enq, enq, drop, drop, drop}, {1, 2}},
                    PolicyRow{"oldestZeroRefusesAll", StreamBuffering::oldest(0), {drop, drop}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(StreamPolicy, buffersWhileNobodyWaits)
{
    const PolicyRow& row = GetParam();
    auto [stream, continuation] = IntStream::make(row.buffering);
    for (std::size_t i = 0; i < row.yields.size(); ++i)
        EXPECT_EQ(continuation.yield(int(i) + 1), row.yields[i]) << "yield " << i + 1;
    // Finishing closes the stream to new values but keeps the buffered ones, which is why 99 is
    // terminated and drain still gets the whole expected list.
    continuation.finish();
    EXPECT_EQ(continuation.yield(99), YieldResult::terminated);
    EXPECT_EQ(runTask(drain(stream)), row.received);
}

// A value handed to a waiting consumer does not pass through the limit: even newest(0) and
// oldest(0), which drop every value in the test above, report enqueued here.
TEST_P(StreamPolicy, waitingConsumerGetsTheValueWhateverTheLimit)
{
    auto [stream, continuation] = IntStream::make(GetParam().buffering);
    auto seen = std::make_shared<Seen>();
    // The task runs up to its wait inside next() before the producer starts; otherwise the
    // zero-limit rows would drop the 7.
    auto task = awaitOne(&stream, {}, seen);
    std::thread producer([c = continuation] { EXPECT_EQ(c.yield(7), YieldResult::enqueued); });
    producer.join();
    ASSERT_TRUE(waitUntil([&] { return seen->resumptions == 1; }));
    EXPECT_EQ(seen->values, std::vector<int>{7});
}

// The error waits its turn behind 1 and 2, is thrown by one next(), and after that the stream is
// simply at its end.
TEST(AsyncStream, errorComesAfterTheBufferedValuesWithItsType)
{
    auto [stream, continuation] = IntStream::make(StreamBuffering::unbounded());
    continuation.yield(1);
    continuation.yield(2);
    continuation.finish(std::make_exception_ptr(StreamFailed(42)));
    EXPECT_EQ(runTask(stream.next()), 1);
    EXPECT_EQ(runTask(stream.next()), 2);
    try {
        runTask(stream.next());
        FAIL() << "the stream's error was not thrown";
    } catch (const StreamFailed& error) {
        EXPECT_EQ(error.code, 42);
    }
    EXPECT_EQ(runTask(stream.next()), std::nullopt);
}

// Here next() gives an optional of an optional. The outer one tells value from end, the inner one
// is the value, so a yielded nullopt arrives as a filled outer optional.
TEST(AsyncStream, anEmptyValueOfAStreamOfOptionalsIsAValueNotTheEnd)
{
    auto [stream, continuation] = AsyncStream<std::optional<QString>>::make(StreamBuffering::unbounded());
    continuation.yield(std::nullopt);
    continuation.yield(QStringLiteral("Ausgang"));
    continuation.finish();
    const auto first = runTask(stream.next());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, std::nullopt);
    const auto second = runTask(stream.next());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->value_or(QString()), QStringLiteral("Ausgang"));
    EXPECT_FALSE(runTask(stream.next()).has_value());
}

TEST(AsyncStream, resumesOnTheConsumerThreadThroughItsEventLoop)
{
    auto [stream, continuation] = IntStream::make(StreamBuffering::unbounded());
    auto seen = std::make_shared<Seen>();
    auto task = awaitOne(&stream, {}, seen);

    // Even a producer on the consumer's own thread never resumes it inline.
    continuation.yield(1);
    EXPECT_EQ(seen->resumptions, 0);
    ASSERT_TRUE(waitUntil([&] { return seen->resumptions == 1; }));
    EXPECT_EQ(seen->resumedOn, QCoreApplication::instance()->thread());

    // Same check with the yield coming from another thread: the consumer must still resume on the
    // main thread, not on the producer's.
    auto fromThread = std::make_shared<Seen>();
    auto second = awaitOne(&stream, {}, fromThread);
    std::thread producer([c = continuation] { c.yield(2); });
    producer.join();
    ASSERT_TRUE(waitUntil([&] { return fromThread->resumptions == 1; }));
    EXPECT_EQ(fromThread->values, std::vector<int>{2});
    EXPECT_EQ(fromThread->resumedOn, QCoreApplication::instance()->thread());
}

TEST(AsyncStream, consumerOnAWorkerThreadResumesThere)
{
    auto [made, continuation] = IntStream::make(StreamBuffering::unbounded());
    auto stream = std::make_shared<IntStream>(std::move(made));
    auto seen = std::make_shared<Seen>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Written by the worker without a lock and read only after the join.
    QThread* workerThread = nullptr;
    // A plain thread with its own event loop; joining it orders its writes before the checks.
    std::thread worker([&workerThread, stream, seen, done] {
        workerThread = QThread::currentThread();
        auto consuming = consumeUntilEnd(stream, seen, done);
        QEventLoop loop;
        // Resumptions are delivered as events of this thread, so without this loop the consumer
        // would stay suspended. done is tested before each blocking wait, so a consumer that has
        // already finished does not leave the loop waiting.
        while (!done->load())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    });

    for (int i = 1; i <= 100; ++i)
        continuation.yield(i);
    // Without the end of the stream consumeAll would not return, done would stay false and the
    // join below would hang.
    continuation.finish();
    worker.join();
    EXPECT_EQ(seen->values.size(), 100u);
    EXPECT_EQ(seen->values.back(), 100);
    EXPECT_EQ(seen->resumedOn, workerThread);
    EXPECT_NE(workerThread, QCoreApplication::instance()->thread());
}

TEST(AsyncStream, stopDuringNextEndsTheStreamWhileAProducerPushes)
{
    auto [made, continuation] = IntStream::make(StreamBuffering::newest(4));
    auto stream = std::make_shared<IntStream>(std::move(made));
    std::atomic<int> terminations = 0;
    continuation.onTermination([&] { ++terminations; });
    std::stop_source stop;
    auto seen = std::make_shared<Seen>();
    auto task = consumeAll(stream, stop.get_token(), seen);

    std::thread producer([c = continuation] {
        // Runs until the stream itself reports terminated, so the producer's join depends on the
        // stop request having ended the stream.
        for (int i = 0; c.yield(i) != YieldResult::terminated; ++i)
            std::this_thread::yield();
    });
    ASSERT_TRUE(waitUntil([&] { return seen->values.size() >= 10; }));
    stop.request_stop();
    // The stop callback only posts: the consumer has not run yet.
    EXPECT_FALSE(seen->ended);
    // The join blocks the thread the consumer lives on. That it returns shows that the stop ended
    // the stream for producers at once, before the consumer was resumed.
    producer.join();
    ASSERT_TRUE(waitUntil([&] { return seen->ended; }));
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(continuation.isTerminated());
    EXPECT_EQ(continuation.yield(1), YieldResult::terminated);
}

// Destroying the stream runs the termination callback before reset() returns, while the waiting
// next() is resumed later from the event loop and sees the end. Its resumption must not depend on
// the stream object, which is gone by then.
TEST(AsyncStream, consumerDestroyedMidWaitEndsItsNextSafely)
{
    auto [made, continuation] = IntStream::make(StreamBuffering::unbounded());
    auto stream = std::make_unique<IntStream>(std::move(made));
    std::atomic<int> terminations = 0;
    continuation.onTermination([&] { ++terminations; });
    auto seen = std::make_shared<Seen>();
    auto task = awaitOne(stream.get(), {}, seen);

    stream.reset();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(continuation.yield(1), YieldResult::terminated);
    EXPECT_EQ(seen->resumptions, 0);
    ASSERT_TRUE(waitUntil([&] { return seen->resumptions == 1; }));
    EXPECT_TRUE(seen->ended);
    EXPECT_EQ(terminations, 1);
}

TEST(AsyncStream, noResumptionAfterTheConsumerStopped)
{
    auto [stream, continuation] = IntStream::make(StreamBuffering::unbounded());
    std::stop_source stop;
    auto seen = std::make_shared<Seen>();
    auto task = awaitOne(&stream, stop.get_token(), seen);
    // The stop comes before the producer starts, so none of its 1000 values may reach the
    // consumer.
    stop.request_stop();
    std::thread producer([c = continuation] {
        for (int i = 0; i < 1000; ++i)
            c.yield(i);
        c.finish();
    });
    producer.join();
    ASSERT_TRUE(waitUntil([&] { return seen->resumptions >= 1; }));
    // One more turn of the loop gives a wrongly posted second resumption the chance to show up
    // before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen->resumptions, 1);
    EXPECT_TRUE(seen->ended);
    EXPECT_EQ(runTask(stream.next()), std::nullopt);
}

// Lets finish(), a stop request, yields and, in even rounds, the stream's destruction compete for
// the same waiting consumer. Who wins may differ from round to round, so only the counts are
// checked: one resumption and one termination.
TEST(AsyncStream, terminationRunsExactlyOnceUnderRaces)
{
    for (int round = 0; round < 300; ++round) {
        auto [made, continuation] = IntStream::make(StreamBuffering::newest(2));
        auto stream = std::make_unique<IntStream>(std::move(made));
        // Shared and atomic because whichever thread ends the stream may run the callback.
        auto terminations = std::make_shared<std::atomic<int>>(0);
        continuation.onTermination([terminations] { ++*terminations; });
        std::stop_source stop;
        auto seen = std::make_shared<Seen>();
        auto task = awaitOne(stream.get(), stop.get_token(), seen);

        std::thread finisher([c = continuation] { c.finish(); });
        std::thread yielder([c = continuation] {
            for (int i = 0; i < 20; ++i)
                c.yield(i);
        });
        std::thread stopper([&stop] { stop.request_stop(); });
        // Even rounds destroy the stream while the threads may still be running; odd rounds keep
        // it until they are joined.
        if (round % 2 == 0)
            stream.reset();
        finisher.join();
        yielder.join();
        stopper.join();
        // Does nothing in even rounds, where the pointer is already empty.
        stream.reset();
        ASSERT_TRUE(waitUntil([&] { return seen->resumptions == 1; })) << "round " << round;
        ASSERT_EQ(*terminations, 1) << "round " << round;
    }
}

// A callback set too late is not lost but called inside onTermination, and a second finish() does
// not call it again.
TEST(AsyncStream, onTerminationSetAfterTheEndRunsAtOnce)
{
    auto [stream, continuation] = IntStream::make(StreamBuffering::unbounded());
    continuation.finish();
    int calls = 0;
    continuation.onTermination([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    continuation.finish();
    EXPECT_EQ(calls, 1);
}

TEST(AsyncStream, droppingTheLastContinuationFinishesTheStream)
{
    auto [stream, continuation] = IntStream::make(StreamBuffering::unbounded());
    continuation.yield(5);
    {
        // Moving leaves the outer variable without a hold on the stream, so the end of this block
        // drops the last continuation. drain below would wait forever if that did not finish the
        // stream.
        auto dropped = std::move(continuation);
    }
    EXPECT_EQ(runTask(drain(stream)), std::vector<int>{5});
}

// A stopped token takes precedence over the buffer: next() is ready without any turn of the event
// loop and gives the end, although the value 1 is waiting.
TEST(AsyncStream, anAlreadyStoppedTokenEndsTheStreamWithoutWaiting)
{
    auto [stream, continuation] = IntStream::make(StreamBuffering::unbounded());
    continuation.yield(1);
    std::stop_source stop;
    stop.request_stop();
    auto next = stream.next(stop.get_token());
    EXPECT_TRUE(next.isReady());
    EXPECT_EQ(runTask(std::move(next)), std::nullopt);
    EXPECT_TRUE(continuation.isTerminated());
}

} // namespace
