#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneAudio/waveform/WaveformAnalyzer.h"
#include "BelvaneCore/domain/AudioDocumentError.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

namespace belvane {
namespace {

using test::AudioFixtureSpec;
using test::FixtureContainer;
using test::FixtureSignal;
using test::runTask;
using Source = WaveformAnalysisUpdate::Source;
using Updates = AsyncStream<WaveformAnalysisUpdate>;

// A finished producer hands its worker call back to the main thread through
// the event loop; deliver that before the test ends so nothing is left over.
class WorkerTest : public testing::Test {
protected:
    void TearDown() override { QCoreApplication::sendPostedEvents(); }
};

class WaveformAnalyzerStream : public WorkerTest {};

// Sets just signal, container and length; the other fields keep their defaults, and the frame
// counts expected below rest on a default rate of 44100 Hz.
AudioFixtureSpec noise(FixtureContainer container, double seconds)
{
    AudioFixtureSpec spec;
    spec.signal = FixtureSignal::noise;
    spec.container = container;
    spec.seconds = seconds;
    return spec;
}

// Long enough that a consumer leaving after the first update always leaves
// most of the file unread.
QString longFile()
{
    return test::audioFixture(noise(FixtureContainer::mp3, 240));
}

// Takes the stream by value, so the coroutine frame owns it until the end is reached. An empty
// optional from next() ends the loop; an exception from it leaves through the task instead, and
// the updates collected so far are lost with it.
QCoro::Task<std::vector<WaveformAnalysisUpdate>> drain(Updates stream)
{
    std::vector<WaveformAnalysisUpdate> updates;
    while (auto update = co_await stream.next())
        updates.push_back(std::move(*update));
    co_return updates;
}

// Borrows the stream, so the caller can go on reading it afterwards, which the tests of a leaving
// consumer need. The stream has to outlive the returned task; callers here hand the task straight
// to runTask, which keeps that true.
QCoro::Task<std::optional<WaveformAnalysisUpdate>> nextOf(Updates& stream, std::stop_token stop = {})
{
    auto next = stream.next(std::move(stop));
    co_return co_await std::move(next);
}

std::vector<WaveformAnalysisUpdate> collect(WaveformAnalyzer& analyzer, const QString& path, std::int64_t coarse = 2000)
{
    // A whole file's analysis.
    return runTask(drain(analyzer.analyzeProgressively(path, 24000, coarse)), test::kLongTaskLimit);
}

struct CoarseRow {
    const char* name;
    std::int64_t coarse;
    // Upper bound for a partial envelope. It differs from coarse only in the row that asks for 0,
    // where one sample is still delivered.
    std::size_t mostPartialSamples;
};

class ProgressiveUpdates : public WorkerTest, public testing::WithParamInterface<CoarseRow> {};

TEST_P(ProgressiveUpdates, partialUpdatesAreCoarseAndTheLastIsFinal)
{
    const CoarseRow row = GetParam();
    WaveformAnalyzer analyzer(65536, test::scratchDirectory(QStringLiteral("stream-coarse-") + row.name));
    const QString path = test::audioFixture(noise(FixtureContainer::mp3, 20));

    const std::vector<WaveformAnalysisUpdate> updates = collect(analyzer, path, row.coarse);
    ASSERT_GE(updates.size(), 2u); // the first chunk always brings a partial update
    double progress = 0;
    for (std::size_t i = 0; i + 1 < updates.size(); ++i) {
        SCOPED_TRACE(i);
        const WaveformAnalysisUpdate& partial = updates[i];
        EXPECT_FALSE(partial.isFinal());
        EXPECT_EQ(partial.source(), Source::analysis);
        EXPECT_GT(partial.progress(), progress);
        EXPECT_LE(partial.progress(), 1.0);
        progress = partial.progress();
        EXPECT_GE(partial.envelope().samples().size(), 1u);
        EXPECT_LE(partial.envelope().samples().size(), row.mostPartialSamples);
        EXPECT_LE(partial.envelope().sourceFrameCount(), 20 * 44100);
    }
    const WaveformAnalysisUpdate& last = updates.back();
    EXPECT_TRUE(last.isFinal());
    EXPECT_EQ(last.source(), Source::analysis);
    EXPECT_EQ(last.progress(), 1.0);
    EXPECT_EQ(last.envelope().sourceFrameCount(), 20 * 44100);
    // 882000 frames in buckets of 37.
    EXPECT_EQ(last.envelope().samples().size(), 23838u);
}

INSTANTIATE_TEST_SUITE_P(CoarseCounts, ProgressiveUpdates,
                         testing::Values(CoarseRow {"editor", 2000, 2000}, CoarseRow {"tiny", 7, 7},
                                         CoarseRow {"noneAskedStillOne", 0, 1}),
                         [](const testing::TestParamInfo<CoarseRow>& info) { return std::string(info.param.name); });

TEST_F(WaveformAnalyzerStream, aRepeatedRequestIsAnsweredFromMemoryThenFromDisk)
{
    const QString cacheDir = test::scratchDirectory(QStringLiteral("stream-cache"));
    const QString path = test::audioFixture(noise(FixtureContainer::wav, 5));
    WaveformAnalyzer analyzer(65536, cacheDir);
    const WaveformEnvelope analysed = collect(analyzer, path).back().envelope();

    WaveformAnalyzer fresh(65536, cacheDir); // an empty memory: only the disk knows the file
    const struct {
        const char* name;
        WaveformAnalyzer& analyzer;
    } rows[] = {{"memory", analyzer}, {"disk", fresh}, {"memory after disk", fresh}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<WaveformAnalysisUpdate> updates = collect(row.analyzer, path);
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_TRUE(updates[0].isFinal());
        EXPECT_EQ(updates[0].source(), Source::cache);
        EXPECT_EQ(updates[0].progress(), 1.0);
        EXPECT_EQ(updates[0].envelope(), analysed);
    }
    EXPECT_TRUE(fresh.cache().memoryContains({WaveformCache::contentFingerprint(path), 24000}));
}

TEST_F(WaveformAnalyzerStream, noSamplesWantedEndsWithoutAnUpdate)
{
    WaveformAnalyzer analyzer(65536, test::scratchDirectory(QStringLiteral("stream-none")));
    auto stream = analyzer.analyzeProgressively(QStringLiteral("/nowhere/missing.mp3"), 0, 2000);
    EXPECT_TRUE(runTask(drain(std::move(stream))).empty());
}

// How the consumer leaves the stream after its first update.
struct LeaveRow {
    const char* name;
    // Gets the optional itself, not just the stream, so that a row can destroy the stream with
    // reset().
    std::function<void(std::optional<Updates>& stream)> leave;
};

class ConsumerLeaves : public WorkerTest, public testing::WithParamInterface<LeaveRow> {};

// The signal that the producer stopped: it cached nothing, so the next request
// for the same file (which the serial worker runs only after the first one has
// ended) analyses again instead of answering from the cache.
TEST_P(ConsumerLeaves, theProducerStopsAndCachesNothing)
{
    const QString cacheDir = test::scratchDirectory(QStringLiteral("stream-leave-") + GetParam().name);
    WaveformAnalyzer analyzer(65536, cacheDir);
    const QString path = longFile();

    std::optional<Updates> stream = analyzer.analyzeProgressively(path, 24000, 2000);
    const std::optional<WaveformAnalysisUpdate> first = runTask(nextOf(*stream));
    ASSERT_TRUE(first.has_value());
    ASSERT_FALSE(first->isFinal());
    GetParam().leave(stream);

    Updates again = analyzer.analyzeProgressively(path, 24000, 2000);
    const std::optional<WaveformAnalysisUpdate> next = runTask(nextOf(again));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->source(), Source::analysis);
    EXPECT_FALSE(next->isFinal());
    EXPECT_TRUE(QDir(cacheDir).entryList(QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ConsumerLeaves,
    testing::Values(LeaveRow {"stopsWaiting",
                              [](std::optional<Updates>& stream) {
                                  // The stop is requested before the wait begins, so next() has to
                                  // notice a token that is already stopped. It answers with an
                                  // empty optional, not with an exception.
                                  std::stop_source stop;
                                  stop.request_stop();
                                  EXPECT_EQ(runTask(nextOf(*stream, stop.get_token())), std::nullopt);
                                  // The stream has ended for good.
                                  EXPECT_EQ(runTask(nextOf(*stream)), std::nullopt);
                              }},
                    LeaveRow {"dropsTheStream", [](std::optional<Updates>& stream) { stream.reset(); }}),
    [](const testing::TestParamInfo<LeaveRow>& info) { return std::string(info.param.name); });

TEST_F(WaveformAnalyzerStream, aStopDuringAnalyzeEndsItWithCancelled)
{
    const QString cacheDir = test::scratchDirectory(QStringLiteral("stream-analyze-stop"));
    WaveformAnalyzer analyzer(65536, cacheDir);
    // Two moments are tried: a stop after the call has been made, and a token already stopped when
    // it is passed in. Unlike the stream, which can simply end, analyze owes its caller an
    // envelope, so both must throw Cancelled.
    std::stop_source stop;
    auto analysis = analyzer.analyze(longFile(), 24000, stop.get_token());
    stop.request_stop(); // while the worker runs it
    EXPECT_THROW(runTask(std::move(analysis)), Cancelled);

    std::stop_source early;
    early.request_stop();
    EXPECT_THROW(runTask(analyzer.analyze(longFile(), 24000, early.get_token())), Cancelled);
    EXPECT_TRUE(QDir(cacheDir).entryList(QDir::Files).isEmpty());
}

TEST_F(WaveformAnalyzerStream, analyzeReturnsTheEnvelopeOfTheStream)
{
    WaveformAnalyzer analyzer(65536, test::scratchDirectory(QStringLiteral("stream-analyze")));
    const QString path = test::audioFixture(noise(FixtureContainer::m4a, 3));
    const WaveformEnvelope envelope = runTask(analyzer.analyze(path, 500, {}));
    EXPECT_EQ(envelope.samples().size(), 500u);
    const std::vector<WaveformAnalysisUpdate> updates = runTask(drain(analyzer.analyzeProgressively(path, 500, 50)));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].envelope(), envelope);
}

struct ErrorRow {
    const char* name;
    // A function, so that a fixture is created only when its row runs.
    std::function<QString()> path;
    // Receives the error as a pointer because the rows expect different exception types; each
    // check rethrows it to sort it by type.
    std::function<void(const std::exception_ptr&)> check;
};

TEST_F(WaveformAnalyzerStream, failuresEndTheStreamWithTheirGermanError)
{
    WaveformAnalyzer analyzer(65536, test::scratchDirectory(QStringLiteral("stream-errors")));
    const ErrorRow rows[] = {
        {"missing file", [] { return test::fixtureDirectory() + "/nowhere/gone.wav"; },
         [](const std::exception_ptr& error) {
             try {
                 std::rethrow_exception(error);
             } catch (const PlatformError& e) {
                 EXPECT_EQ(e.code(), ENOENT);
                 EXPECT_EQ(e.description(), QStringLiteral("Die Datei oder der Ordner wurde nicht gefunden."));
             } catch (...) {
                 ADD_FAILURE() << "another error";
             }
         }},
        {"folder", [] { return test::scratchDirectory(QStringLiteral("stream-errors-folder.wav")); },
         [](const std::exception_ptr& error) {
             try {
                 std::rethrow_exception(error);
             } catch (const AudioDocumentError& e) {
                 EXPECT_EQ(e, AudioDocumentError(AudioDocumentError::Kind::unreadable));
                 EXPECT_EQ(e.description(), QStringLiteral("Die Audiodatei kann nicht gelesen oder decodiert werden."));
             } catch (...) {
                 ADD_FAILURE() << "another error";
             }
         }},
        {"text behind an audio name", [] { return test::textFixture(QStringLiteral("note.wav"), "Hallo\n"); },
         [](const std::exception_ptr& error) {
             try {
                 std::rethrow_exception(error);
             } catch (const PlatformError& e) {
                 EXPECT_EQ(e.source(), PlatformError::Source::ffmpeg);
                 EXPECT_TRUE(e.description().startsWith(QStringLiteral("Die Datei kann nicht geöffnet werden.")))
                     << e.description().toStdString();
             } catch (...) {
                 ADD_FAILURE() << "another error";
             }
         }},
    };
    for (const ErrorRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::exception_ptr error;
        std::size_t updates = 0;
        try {
            updates = runTask(drain(analyzer.analyzeProgressively(row.path(), 24000, 2000)),
                              test::kLongTaskLimit)
                          .size();
        } catch (...) {
            error = std::current_exception();
        }
        EXPECT_EQ(updates, 0u);
        ASSERT_TRUE(error) << "the stream ended normally";
        EXPECT_FALSE(isCancellation(error));
        row.check(error);
    }
}

} // namespace
} // namespace belvane
