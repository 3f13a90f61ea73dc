/*
 * Feeds MonitorAudioSink by hand, with no sound server behind it: a test calls prepare() with a
 * format, pushes interleaved floats through deliver(), then checks the result or error of finish()
 * and the file on disk. Samples come from ramp() and are read back with readInterleaved(), so
 * recordings are compared exactly. Tests that look at progress take the stream before prepare()
 * and drain it with allProgress(), which returns only once the sink has ended that stream.
 * Draining before finish() therefore proves that something else ended the recording. The loss
 * tests also hold the writer at a latch, so that the number of waiting buffers is exact.
 */
#include "BelvaneAudio/capture/MonitorAudioSink.h"

#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"
#include "tests/support/audio/RecordedAudio.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <latch>
#include <vector>

namespace belvane::test {
namespace {

using audio::MonitorStreamFormat;
using audio::MonitorAudioResult;
using audio::MonitorAudioSink;

const MonitorStreamFormat kStereo48k{true, 48000.0, 2};

QString recordingPath(const char* test)
{
    return QDir(scratchDirectory(QString::fromLatin1(test))).filePath(QStringLiteral("system-sink.caf"));
}

// Distinct values for every sample, so a lost, doubled or moved sample shows.
std::vector<float> ramp(std::int64_t frames, int channels, std::int64_t first = 0)
{
    // Sizes are in floats, not frames: ramp(5000, 2) returns 10000 values.
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    // The value depends on the sample's index in the whole recording, first * channels + i.
    // ramp(1000, 1, 1000) starts at index 1000 with -0.499, right where ramp(1000, 1) leaves off,
    // so buffers made piece by piece equal one long ramp. The step of 1e-6 is wide enough for
    // neighbouring floats to stay distinct in this range.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(double(first * channels + std::int64_t(i)) * 1e-6 - 0.5);
    return samples;
}

std::vector<CaptureProgress> allProgress(AsyncStream<CaptureProgress>& stream)
{
    std::vector<CaptureProgress> reports;
    // Ends at the first empty optional, so a caller must already have done whatever ends the
    // stream, or this loop keeps waiting.
    while (std::optional<CaptureProgress> next = runTask(stream.next()))
        reports.push_back(*next);
    return reports;
}

// Runs the task to its end and returns the kind of the CaptureError it threw. An exception of
// another type is not caught here and fails the test on its own.
CaptureError::Kind captureErrorOf(QCoro::Task<MonitorAudioResult> task)
{
    try {
        runTask(std::move(task));
    } catch (const CaptureError& error) {
        return error.kind();
    }
    // FAIL() returns without a value and so cannot be used in this function. ADD_FAILURE() records
    // the failure and goes on, and the kind returned below only satisfies the signature.
    ADD_FAILURE() << "no capture error";
    return CaptureError::Kind::permissionDenied;
}

// Buffers of awkward sizes, some longer than one queued buffer, go into the
// file sample for sample.
TEST(MonitorAudioSink, WritesTheStreamsAudioUnchanged)
{
    const QString path = recordingPath("SinkUnchanged");
    MonitorAudioSink sink(path, 900.0);
    sink.prepare(kStereo48k);
    const std::vector<float> audio = ramp(5000, 2);
    std::int64_t offset = 0;
    // The sizes add up to 5000 frames, with buffers starting at frames 0, 1, 1024, 2048 and 4548.
    for (const std::int64_t frames : {1, 1023, 1024, 2500, 452}) {
        // offset counts frames, while the pointer moves in floats, two per stereo frame.
        sink.deliver(audio.data() + offset * 2, frames);
        offset += frames;
    }
    const MonitorAudioResult result = runTask(sink.finish());
    // The empty last field means nothing was lost; the loss tests below expect a message there.
    EXPECT_EQ(result, (MonitorAudioResult{5000.0 / 48000.0, 48000.0, 2, {}}));
    EXPECT_EQ(readInterleaved(path), audio);
    // Qt reports the owner's rights and those of the current user separately, so a file only its
    // owner can read and write shows as these four flags.
    EXPECT_EQ(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST(MonitorAudioSink, FinishingWithoutAudioIsNoAudioAndLeavesNoFile)
{
    const QString path = recordingPath("SinkNoAudio");
    MonitorAudioSink sink(path, 900.0);
    sink.prepare(kStereo48k);
    EXPECT_EQ(captureErrorOf(sink.finish()), CaptureError::Kind::noAudioCaptured);
    EXPECT_FALSE(QFile::exists(path));
}

// Both tasks exist before either is waited for, and the later one is waited for first, so the
// result cannot depend on which caller is served first. The third call comes after the recording
// has ended and must still get the same answer.
TEST(MonitorAudioSink, TwoWaitingFinishCallsGetTheSameResult)
{
    MonitorAudioSink sink(recordingPath("SinkTwoFinish"), 900.0);
    sink.prepare(kStereo48k);
    const std::vector<float> audio = ramp(4800, 2);
    sink.deliver(audio.data(), 4800);
    QCoro::Task<MonitorAudioResult> first = sink.finish();
    QCoro::Task<MonitorAudioResult> second = sink.finish();
    const MonitorAudioResult expected{0.1, 48000.0, 2, {}};
    EXPECT_EQ(runTask(std::move(second)), expected);
    EXPECT_EQ(runTask(std::move(first)), expected);
    EXPECT_EQ(runTask(sink.finish()), expected);
}

// Once finish() has delivered a result, cancel() must neither delete the file nor turn later
// finish() calls into cancellations.
TEST(MonitorAudioSink, CancelAfterFinishLeavesTheRecording)
{
    const QString path = recordingPath("SinkCancelAfter");
    MonitorAudioSink sink(path, 900.0);
    sink.prepare(kStereo48k);
    const std::vector<float> audio = ramp(2048, 2);
    sink.deliver(audio.data(), 2048);
    const MonitorAudioResult result = runTask(sink.finish());
    runTask(sink.cancel());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(runTask(sink.finish()), result);
}

TEST(MonitorAudioSink, CancelEndsWithCancelledAndRemovesTheFile)
{
    const QString path = recordingPath("SinkCancel");
    MonitorAudioSink sink(path, 900.0);
    AsyncStream<CaptureProgress> progress = sink.takeProgress();
    sink.prepare(kStereo48k);
    const std::vector<float> audio = ramp(9600, 2);
    sink.deliver(audio.data(), 9600);
    // The file has to exist before the cancel. Otherwise the check that it is gone could pass
    // merely because nothing had been written yet.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); }));
    runTask(sink.cancel());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_THROW(runTask(sink.finish()), Cancelled);
    // Returns only if the cancel also ended the progress stream; the reports themselves do not
    // matter.
    allProgress(progress);
}

// The output went away: the progress stream ends, and what was written is kept.
TEST(MonitorAudioSink, AStreamThatStopsByItselfKeepsTheAudio)
{
    const QString path = recordingPath("SinkStreamStopped");
    MonitorAudioSink sink(path, 900.0);
    AsyncStream<CaptureProgress> progress = sink.takeProgress();
    sink.prepare(kStereo48k);
    const std::vector<float> audio = ramp(4800, 2);
    sink.deliver(audio.data(), 4800);
    sink.stoppedWithError(PA_ERR_KILLED);
    // Audio after the stop must be dropped. If it were taken, the result would last 0.2 s instead
    // of 0.1 s and the file would hold the ramp twice.
    sink.deliver(audio.data(), 4800);
    // Drained before finish() is called, so it is the stop that has to end the stream.
    const std::vector<CaptureProgress> reports = allProgress(progress);
    ASSERT_FALSE(reports.empty());
    EXPECT_LE(reports.back().elapsed, 0.1);
    EXPECT_EQ(runTask(sink.finish()), (MonitorAudioResult{0.1, 48000.0, 2, {}}));
    EXPECT_EQ(readInterleaved(path), audio);
}

TEST(MonitorAudioSink, AFormatOtherThanFloatIsRefusedAtTheFirstAudio)
{
    const QString path = recordingPath("SinkFormat");
    MonitorAudioSink sink(path, 900.0);
    // The first field says whether samples are floats. prepare() takes the format without
    // complaint, and the refusal reaches the caller through finish().
    sink.prepare(MonitorStreamFormat{false, 48000.0, 2});
    const std::vector<float> audio = ramp(1024, 2);
    sink.deliver(audio.data(), 1024);
    EXPECT_EQ(captureErrorOf(sink.finish()), CaptureError::Kind::invalidAudioFormat);
    EXPECT_FALSE(QFile::exists(path));
}

// With 100 frames a second, buffers of 1000 frames start every 10 s: the one
// at exactly 900 s is written whole, the next one is not, and the progress
// stream ends there.
TEST(MonitorAudioSink, ABufferStartingAfterTheMaximumEndsTheRecording)
{
    const QString path = recordingPath("SinkMaximum");
    MonitorAudioSink sink(path, 900.0);
    AsyncStream<CaptureProgress> progress = sink.takeProgress();
    sink.prepare(MonitorStreamFormat{true, 100.0, 1});
    // Buffers 0 to 92 start at 0 s to 920 s. Buffer 90 starts at exactly 900 s and is the last one
    // kept; 91 and 92 start too late.
    for (std::int64_t buffer = 0; buffer < 93; ++buffer) {
        const std::vector<float> audio = ramp(1000, 1, buffer * 1000);
        sink.deliver(audio.data(), 1000);
    }
    const std::vector<CaptureProgress> reports = allProgress(progress);
    ASSERT_FALSE(reports.empty());
    // Progress stops at the 900 s maximum, although the 91 buffers in the file last 910 s.
    EXPECT_EQ(reports.back().elapsed, 900.0);
    for (const CaptureProgress& report : reports)
        EXPECT_LE(report.elapsed, 900.0);
    EXPECT_EQ(runTask(sink.finish()), (MonitorAudioResult{910.0, 100.0, 1, {}}));
    EXPECT_EQ(readInterleaved(path), ramp(91000, 1));
}

// One frame lasts 10 ms here, so a gap of 3 frames is 30 ms and gives no report, while 4 frames
// reach the 40 ms limit exactly and give one.
struct ThrottleCase {
    // Serves as both the recording's name and the suffix of the test's name, so it must be unique
    // and hold only characters GoogleTest accepts there.
    const char* name;
    std::int64_t gapFrames; // at 100 frames a second
    std::size_t reports;
};

class MonitorAudioSinkThrottle : public testing::TestWithParam<ThrottleCase> {};

// Progress counts audio time from the start of the last reported buffer.
TEST_P(MonitorAudioSinkThrottle, ReportsOncePerFortyMilliseconds)
{
    const ThrottleCase& row = GetParam();
    MonitorAudioSink sink(recordingPath(row.name), 900.0);
    AsyncStream<CaptureProgress> progress = sink.takeProgress();
    sink.prepare(MonitorStreamFormat{true, 100.0, 1});
    // The length of the first buffer sets when the second one starts. Their levels differ, 0.25
    // against 0.5, so the report shows that the second buffer was measured.
    const std::vector<float> first(static_cast<std::size_t>(row.gapFrames), 0.25F);
    const std::vector<float> second{-0.5F, 0.5F};
    sink.deliver(first.data(), row.gapFrames);
    sink.deliver(second.data(), 2);
    // Nothing else ends this short recording, so finish() must come before the drain.
    runTask(sink.finish());
    const std::vector<CaptureProgress> reports = allProgress(progress);
    ASSERT_EQ(reports.size(), row.reports);
    if (row.reports == 0)
        return;
    // Elapsed time runs to the end of the second buffer: (4 + 2) / 100 = 0.06 s.
    EXPECT_DOUBLE_EQ(reports[0].elapsed, double(row.gapFrames + 2) / 100.0);
    EXPECT_EQ(reports[0].level, 0.5F);
    ASSERT_EQ(reports[0].waveformSamples.size(), 1U);
    EXPECT_EQ(reports[0].waveformSamples[0], WaveformSample(0.5F, 0.5F));
}

INSTANTIATE_TEST_SUITE_P(Gaps, MonitorAudioSinkThrottle,
                         testing::Values(ThrottleCase{"ThirtyMilliseconds", 3, 0},
                                         ThrottleCase{"FortyMilliseconds", 4, 1}),
                         [](const testing::TestParamInfo<ThrottleCase>& info) { return info.param.name; });

struct LossCase {
    const char* name;
    std::int64_t buffers; // delivered while the writer is held up
    bool hole;            // then a hole in the stream
    std::int64_t kept;    // buffers the file keeps
    bool lost;
};

class MonitorAudioSinkLoss : public testing::TestWithParam<LossCase> {};

// Expected in two places: as the description of the thrown error when nothing could be kept, and
// as the last field of the result when a part was.
const QString kFallingBehind = QStringLiteral(
    "Systemaudio konnte nicht aufgenommen werden: Der verlustfreie Audio-Writer konnte mit dem Systemaudio nicht "
    "Schritt halten.");

// 512 buffers may wait for the writer; one more is lost audio, and so is a
// hole in the stream. Nothing after the first loss is taken, even where the
// queue has room (two more buffers come after it): the file keeps what came
// before, gap-free, the progress stream ends, and finish() says why the rest
// is missing. A loss before any audio leaves nothing to keep.
TEST_P(MonitorAudioSinkLoss, LostAudioKeepsTheRecordingUpToTheFirstLoss)
{
    const LossCase& row = GetParam();
    const QString path = recordingPath(row.name);
    // Declared before the sink, whose callback waits on it by reference, so that it is destroyed
    // after the sink.
    std::latch release(1);
    MonitorAudioSink sink(path, 900.0, [&] { release.wait(); });
    AsyncStream<CaptureProgress> progress = sink.takeProgress();
    sink.prepare(kStereo48k);
    std::int64_t delivered = 0;
    // delivered runs on across calls, so each buffer continues the ramp and a gap or a late buffer
    // in the file would show. The vector dies at the end of the statement while the writer is
    // still held, so the sink must have taken the samples by the time deliver() returns.
    const auto deliver = [&](std::int64_t buffers) {
        for (std::int64_t i = 0; i < buffers; ++i, ++delivered)
            sink.deliver(ramp(1024, 2, delivered * 1024).data(), 1024);
    };
    deliver(row.buffers);
    if (row.hole)
        sink.lost();
    // Checked before the writer is let go: the loss must be known at once, not when the queue is
    // worked off.
    EXPECT_EQ(sink.hasLostAudio(), row.lost);
    deliver(2);
    release.count_down();
    // Without a loss the stream is still open at this point, and draining it would wait for an end
    // that only comes with finish().
    if (row.lost)
        allProgress(progress);
    if (row.kept == 0) {
        try {
            runTask(sink.finish());
            ADD_FAILURE() << "the recording did not fail";
        } catch (const CaptureError& error) {
            EXPECT_EQ(error.description(), kFallingBehind);
        }
        EXPECT_FALSE(QFile::exists(path));
        return;
    }
    const MonitorAudioResult result = runTask(sink.finish());
    // 512 buffers of 1024 frames last about 10.92 s, the 3 buffers before the hole 0.064 s.
    EXPECT_EQ(result, (MonitorAudioResult{double(row.kept * 1024) / 48000.0, 48000.0, 2,
                                         row.lost ? kFallingBehind : QString()}));
    EXPECT_EQ(readInterleaved(path), ramp(row.kept * 1024, 2));
}

// FullQueue reaches exactly 512 with the two later buffers (510 + 2) and loses nothing.
// OneBufferTooMany loses its 513th. In the hole cases the queue is nearly empty, so only the
// earlier loss can keep the two later buffers out.
INSTANTIATE_TEST_SUITE_P(Losses, MonitorAudioSinkLoss,
                         testing::Values(LossCase{"FullQueue", 510, false, 512, false},
                                         LossCase{"OneBufferTooMany", 513, false, 512, true},
                                         LossCase{"Hole", 3, true, 3, true},
                                         LossCase{"HoleBeforeAnyAudio", 0, true, 0, true}),
                         [](const testing::TestParamInfo<LossCase>& info) { return info.param.name; });

} // namespace
} // namespace belvane::test
