/*
 * Records from sources on a running sound server and checks the files and reports that
 * MicrophoneCaptureSession produces. Most tests follow one path: find the device by name, take the
 * progress stream, start, read reports until enough has arrived, then stop and examine the
 * document. Some load their own source module to get a certain rate, silence, large fragments or a
 * device that vanishes. A session serves one recording: once started it refuses another start,
 * even after a cancel. The waits follow real time, so the limits leave room for the server's
 * delivery in pieces.
 */
#include "BelvaneAudio/capture/MicrophoneCaptureSession.h"

#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneAudio/soundserver/SoundServerDeviceProvider.h"
#include "BelvaneAudio/media/PlanarFloatBuffer.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/InterruptedRecording.h"
#include "tests/support/audio/LoadedModule.h"
#include "tests/support/audio/SoundServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/StreamWait.h"
#include "tests/support/audio/RecordedAudio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

namespace belvane {
namespace {

using namespace std::chrono_literals;
using test::LoadedModule;
using test::pactl;
using test::runTask;
using audio::AudioFileReader;
using audio::PlanarFloatBuffer;

// The name compared is the one shown to users, not the server's source name: the source
// belvane_silent_pipe, for example, is found as "Stille". A source that is not listed throws,
// which fails the test at once.
AudioInputDevice deviceNamed(const QString& name)
{
    SoundServerDeviceProvider provider(test::soundServerVariable("PULSE_SERVER"));
    for (const AudioInputDevice& device : runTask(provider.currentInputDevices())) {
        if (device.name == name)
            return device;
    }
    throw std::runtime_error("no source " + name.toStdString());
}

// The next report, or nothing when the stream ended or none came in time.
std::optional<CaptureProgress> nextReport(AsyncStream<CaptureProgress>& progress, std::chrono::milliseconds limit = 5s)
{
    return test::nextWithin(progress, limit);
}

// Both ranges must hold at least count samples, as the iterators are not checked; the caller
// compares the lengths first. A count of 0 gives 0.
float largestDifference(std::vector<float>::const_iterator recorded, std::vector<float>::const_iterator played,
                        std::size_t count)
{
    float largest = 0;
    for (std::size_t i = 0; i < count; ++i, ++recorded, ++played)
        largest = std::max(largest, std::abs(*recorded - *played));
    return largest;
}

class MicrophoneSessionOnServer : public testing::Test {
protected:
    // The folder is declared before the directories because their path is built from it. It is
    // temporary, so the recordings disappear with the fixture.
    QTemporaryDir m_folder;
    AppDirectories m_directories{m_folder.filePath(QStringLiteral("Belvane"))};

    // The maximum is in seconds. The default of 900, a quarter of an hour, is far beyond what
    // these tests record, so only tests that pass their own value reach the cut.
    std::unique_ptr<MicrophoneCaptureSession> session(const AudioInputDevice& device, double maximum = 900)
    {
        return std::make_unique<MicrophoneCaptureSession>(device, maximum, m_directories,
                                                          test::soundServerVariable("PULSE_SERVER"));
    }

    // Only file names are listed, and a folder that does not exist gives an empty list, so the
    // tests can ask before anything was recorded.
    QStringList recordings() const { return QDir(m_directories.recordings()).entryList(QDir::Files); }
};

TEST_F(MicrophoneSessionOnServer, RecordsEveryPlayedFrameInOrderWithItsLevel)
{
    const AudioInputDevice mic = deviceNamed(QStringLiteral("BelvaneTestMic"));
    auto capture = session(mic);
    AsyncStream<CaptureProgress> progress = capture->progress();
    runTask(capture->start({}));
    // Read while the recording runs and compared with the document's file below: the name must not
    // change when the recording is finished.
    const QString runningFileName = capture->recordingFileName();
    // The idle test sink wakes late for a new recording: a tone played before
    // the microphone delivers is rewound away in part by the server itself
    // (a plain record stream loses the same frames). Play once it delivers.
    ASSERT_TRUE(nextReport(progress).has_value()) << "the microphone delivers nothing";

    const std::vector<float> tone = test::sineTone(1000, 0.5F, 48000, 2, 48000);
    // The tone is played from a second thread so that this one can read the reports while it
    // sounds.
    std::thread player([&tone] {
        audio::PulseConnection connection;
        test::playSamples(connection, test::testSinkName(), tone, 48000, 2);
    });
    float loudest = 0;
    // Besides the break, the loop also ends when no report comes within five seconds, so a tone
    // that never arrives leads to the failed level check below and not to a hang.
    while (std::optional<CaptureProgress> report = nextReport(progress)) {
        loudest = std::max(loudest, report->level);
        ASSERT_EQ(report->waveformSamples.size(), 1U);
        if (loudest > 0.45F && report->level < 0.01F)
            break; // the tone came and went
    }
    player.join();
    // The level is a peak value: a sine with an amplitude of 0.5 has a root mean square of only
    // about 0.35, which would fail here.
    EXPECT_NEAR(loudest, 0.5F, 0.01F);

    const AudioDocument document = runTask(capture->stop());
    EXPECT_EQ(document.sampleRate(), mic.nominalSampleRate);
    EXPECT_EQ(document.channelCount(), mic.channelCount);
    EXPECT_TRUE(document.isTemporaryRecording());
    EXPECT_TRUE(document.displayName().startsWith(QStringLiteral("Aufnahme ")));
    const QString path = document.url().toLocalFile();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("input-")));
    EXPECT_EQ(runningFileName, QFileInfo(path).fileName());
    // Neither the group nor other users may read the recording.
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    const std::vector<float> recorded = test::readInterleaved(path);
    // Silence first, then the tone frame for frame (its first frame is silent
    // too, so the first audible sample is its frame 1), then silence again.
    const auto audible = [](float value) { return std::abs(value) > 1e-3F; };
    const auto firstAudible = std::find_if(recorded.begin(), recorded.end(), audible);
    ASSERT_NE(firstAudible, recorded.end()) << "the recording does not hold the tone";
    ASSERT_GE(firstAudible - recorded.begin(), 2);
    // The samples are interleaved in two channels, so one frame back is two samples back. If the
    // first audible sample had index 9602, the tone would start at 9600.
    const auto toneStart = firstAudible - 2;
    ASSERT_GE(recorded.end() - toneStart, static_cast<std::ptrdiff_t>(tone.size())) << "the tone is cut short";
    EXPECT_LT(largestDifference(toneStart, tone.begin(), tone.size()), 1e-6F);
    // The length check above guarantees that this lies inside the recording or at its end.
    const auto toneEnd = toneStart + static_cast<std::ptrdiff_t>(tone.size());
    EXPECT_EQ(std::find_if(toneEnd, recorded.end(), audible), recorded.end()) << "frames after the tone";
    const CaptureDiagnostics counters = capture->diagnostics();
    EXPECT_EQ(counters.buffersDropped + counters.bufferCopyFailures, 0U);
    // Every callback led to a queued buffer, so together with the zero above nothing was lost on
    // the way to the writer.
    EXPECT_EQ(counters.buffersEnqueued, counters.callbacksReceived);
    // A second stop() gives the same document again instead of failing as not running.
    EXPECT_EQ(runTask(capture->stop()).id(), document.id());
}

TEST_F(MicrophoneSessionOnServer, StopKeepsWhatTheServerCapturedBeforeIt)
{
    const AudioInputDevice mic = deviceNamed(QStringLiteral("BelvaneTestMic"));
    // The session keeps its default maximum, so the recorded length depends on the moment of the
    // stop alone.
    auto capture = session(mic);
    AsyncStream<CaptureProgress> progress = capture->progress();
    runTask(capture->start({}));
    const std::optional<CaptureProgress> first = nextReport(progress);
    ASSERT_TRUE(first.has_value()) << "the microphone delivers nothing";
    const auto firstArrived = std::chrono::steady_clock::now();
    // The stream arrives in pieces of 4096 frames; stop halfway between two,
    // when the most is captured but not yet delivered.
    const double piece = 4096.0 / mic.nominalSampleRate;
    // At 48000 Hz a piece lasts about 0.085 s, so this waits about 1.07 s. The half piece then
    // still on the server is about 0.043 s, more than the 0.01 s that may be missing below, so a
    // stop that left it behind would fail.
    std::this_thread::sleep_for(std::chrono::duration<double>(12.5 * piece));
    const auto stopped = std::chrono::steady_clock::now();
    const AudioDocument document = runTask(capture->stop());
    // The first report tells how much had been recorded when it arrived, and the steady clock adds
    // the time from there to the stop. The sum estimates the captured length without asking the
    // session.
    const double capturedByStop = first->elapsed + std::chrono::duration<double>(stopped - firstArrived).count();
    const double length =
        static_cast<double>(AudioFileReader(document.url().toLocalFile()).length()) / mic.nominalSampleRate;
    // The steady test source delivers each piece when it is complete: the
    // frames since the last one were captured but were still on the server.
    EXPECT_GE(length, capturedByStop - 0.01) << "captured by the stop: " << capturedByStop << " s";
    // Nothing captured long after the stop: the stop notes its moment a little
    // later than the test, and a busy machine delays the test's first reading.
    EXPECT_LE(length, capturedByStop + piece) << "captured by the stop: " << capturedByStop << " s";
}

// The maximum is in seconds, and frames is the exact length the file must have at that rate.
struct CutCase {
    const char* name;
    int rate;
    double maximum;
    std::int64_t frames;
};

class MaximumCut : public MicrophoneSessionOnServer, public testing::WithParamInterface<CutCase> {};

TEST_P(MaximumCut, EndsAtTheExactFrameAndKeepsTheStreamOpen)
{
    const CutCase& row = GetParam();
    const QString name = QStringLiteral("belvane_cut_%1").arg(row.rate);
    // Each rate gets a source of its own, whose description equals its name so that deviceNamed()
    // finds it. It is declared before the session and so outlives it.
    const LoadedModule source({QStringLiteral("module-null-source"), QStringLiteral("source_name=") + name,
                               QStringLiteral("rate=%1").arg(row.rate), QStringLiteral("channels=1"),
                               QStringLiteral("description=") + name});
    auto capture = session(deviceNamed(name), row.maximum);
    AsyncStream<CaptureProgress> progress = capture->progress();
    runTask(capture->start({}));
    double last = 0;
    while (std::optional<CaptureProgress> report = nextReport(progress)) {
        last = report->elapsed;
        // The small margin lets the loop end even if the last reported time differs from the
        // maximum by a rounding error.
        if (last >= row.maximum - 1e-9)
            break;
    }
    EXPECT_DOUBLE_EQ(last, static_cast<double>(row.frames) / row.rate);
    // Nothing more is reported once the maximum is reached, although stop() has not been called
    // yet.
    EXPECT_FALSE(nextReport(progress, 300ms).has_value());
    const AudioDocument document = runTask(capture->stop());
    EXPECT_EQ(AudioFileReader(document.url().toLocalFile()).length(), row.frames);
}

// The frames are rate times maximum: 8000 times 1.2 is 9600, and 22050 times 1.3 is 28665. Neither
// 1.2 nor 1.3 has an exact binary form, so these rows show whether the product is turned into the
// right whole number.
INSTANTIATE_TEST_SUITE_P(Rates, MaximumCut,
                         testing::Values(CutCase{"oneSecondAt48k", 48000, 1.0, 48000},
                                         CutCase{"awkwardAt8k", 8000, 1.2, 9600},
                                         CutCase{"awkwardAt22k", 22050, 1.3, 28665}),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives the kind of the CaptureError that the call throws. A call that throws nothing ends in a
// runtime_error, and other exceptions pass through, so neither can be taken for the expected
// refusal.
template <class F>
CaptureError::Kind captureFailure(F&& call)
{
    try {
        call();
    } catch (const CaptureError& error) {
        return error.kind();
    }
    throw std::runtime_error("no capture error");
}

TEST_F(MicrophoneSessionOnServer, RefusesWhatThePartOfItsLifeForbids)
{
    const AudioInputDevice mic = deviceNamed(QStringLiteral("BelvaneTestMic"));
    // A copy of the real device marked as gone. The start must refuse it without leaving a file in
    // the folder.
    AudioInputDevice dead = mic;
    dead.isAlive = false;
    auto deadCapture = session(dead);
    EXPECT_EQ(captureFailure([&] { runTask(deadCapture->start({})); }), CaptureError::Kind::deviceUnavailable);
    EXPECT_TRUE(recordings().isEmpty());

    auto fresh = session(mic);
    EXPECT_EQ(captureFailure([&] { runTask(fresh->stop()); }), CaptureError::Kind::notRunning);

    auto running = session(mic);
    runTask(running->start({}));
    // The refused second start must leave the running recording alone, which is why exactly one
    // file is expected after it.
    EXPECT_EQ(captureFailure([&] { runTask(running->start({})); }), CaptureError::Kind::alreadyRunning);
    EXPECT_EQ(recordings().size(), 1);
    runTask(running->cancel());
    EXPECT_TRUE(recordings().isEmpty());
    // A cancelled session does not become fresh again: its file is gone, yet start() still answers
    // alreadyRunning. Another recording needs a new session.
    EXPECT_EQ(captureFailure([&] { runTask(running->start({})); }), CaptureError::Kind::alreadyRunning);
}

TEST_F(MicrophoneSessionOnServer, CancelAfterStopKeepsTheRecording)
{
    auto capture = session(deviceNamed(QStringLiteral("BelvaneTestMic")));
    AsyncStream<CaptureProgress> progress = capture->progress();
    runTask(capture->start({}));
    // One report has to arrive before the stop, because a stop with nothing captured fails and
    // would leave no file to check.
    ASSERT_TRUE(nextReport(progress).has_value());
    const AudioDocument document = runTask(capture->stop());
    // The finished recording now belongs to the caller, so a late cancel must not delete it.
    runTask(capture->cancel());
    EXPECT_TRUE(QFile::exists(document.url().toLocalFile()));
    EXPECT_FALSE(nextReport(progress, 100ms).has_value());
}

TEST_F(MicrophoneSessionOnServer, NothingCapturedLeavesNoFile)
{
    // The source reads its samples from this named pipe and nothing here writes into it, so the
    // device exists and can be opened but delivers no frame.
    const QString fifo = m_folder.filePath(QStringLiteral("feed"));
    const LoadedModule source({QStringLiteral("module-pipe-source"), QStringLiteral("source_name=belvane_silent_pipe"),
                               QStringLiteral("file=") + fifo, QStringLiteral("format=float32le"),
                               QStringLiteral("rate=48000"), QStringLiteral("channels=1"),
                               QStringLiteral("source_properties=device.description=Stille")});
    auto capture = session(deviceNamed(QStringLiteral("Stille")));
    runTask(capture->start({}));
    // The file made for the recording is removed when the stop fails, so the folder is empty
    // afterwards.
    EXPECT_EQ(captureFailure([&] { runTask(capture->stop()); }), CaptureError::Kind::noAudioCaptured);
    EXPECT_TRUE(recordings().isEmpty());
}

TEST_F(MicrophoneSessionOnServer, VanishedSourceEndsTheRecordingWithItsMaterial)
{
    LoadedModule sink({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=belvane_plug_sink")});
    // The microphone is a remap of the sink's monitor, so the sink has to be loaded first; as it
    // is declared first, it is also destroyed last.
    LoadedModule source({QStringLiteral("module-remap-source"), QStringLiteral("source_name=belvane_plug_mic"),
                         QStringLiteral("master=belvane_plug_sink.monitor"),
                         QStringLiteral("source_properties=device.description=Steckmikrofon")});
    auto capture = session(deviceNamed(QStringLiteral("Steckmikrofon")));
    AsyncStream<CaptureProgress> progress = capture->progress();
    runTask(capture->start({}));
    double elapsed = 0;
    // Unloading waits until 0.3 s have been reported, so there is material that the stop must
    // keep.
    while (elapsed < 0.3) {
        std::optional<CaptureProgress> report = nextReport(progress);
        ASSERT_TRUE(report.has_value());
        elapsed = report->elapsed;
    }
    source.unload();
    // Reads the reports that are left until the stream ends or stays quiet for five seconds, so
    // the session has time to notice the loss.
    while (nextReport(progress)) {
    }
    // A vanished device is no error at the stop: the material up to that point comes back as an
    // ordinary document.
    const AudioDocument document = runTask(capture->stop());
    EXPECT_GE(document.duration(), 0.3);
    EXPECT_TRUE(QFile::exists(document.url().toLocalFile()));
}

TEST_F(MicrophoneSessionOnServer, SplitsLargeChunksAndLosesNothing)
{
    // The sine source hands out fragments of about 8000 frames whatever it is asked for.
    const LoadedModule source({QStringLiteral("module-sine-source"), QStringLiteral("source_name=belvane_sine"),
                               QStringLiteral("rate=48000"), QStringLiteral("frequency=440")});
    // The maximum of one second is 48000 frames at this source's rate, which fixes the length
    // expected at the end.
    auto capture = session(deviceNamed(QStringLiteral("Sine source at 440 Hz")), 1.0);
    AsyncStream<CaptureProgress> progress = capture->progress();
    runTask(capture->start({}));
    while (std::optional<CaptureProgress> report = nextReport(progress)) {
        if (report->elapsed >= 1.0)
            break;
    }
    const CaptureDiagnostics counters = capture->diagnostics();
    EXPECT_EQ(counters.bufferCopyFailures, 0U);
    EXPECT_EQ(counters.buffersDropped, 0U);
    // Buffers of at most 4096 frames need 12 to hold 48000, as 11.7 is rounded up. Unsplit
    // fragments of about 8000 frames would give only about six.
    EXPECT_GE(counters.buffersEnqueued, 12U);
    const AudioDocument document = runTask(capture->stop());
    // All 48000 frames divided by the rate give exactly 1.0, so a single lost frame would show.
    EXPECT_DOUBLE_EQ(document.duration(), 1.0);
}

// A writer that cannot keep up: the server's pieces are dropped once the ring
// is full. The take keeps every frame before the first loss, in order and
// with no gap, and stop() says so with the kept part as a finished recording.
TEST_F(MicrophoneSessionOnServer, AnOverflowKeepsTheTakeUpToTheFirstLoss)
{
    const LoadedModule source({QStringLiteral("module-sine-source"), QStringLiteral("source_name=belvane_sine"),
                               QStringLiteral("rate=48000"), QStringLiteral("frequency=440")});
    auto capture = session(deviceNamed(QStringLiteral("Sine source at 440 Hz")));
    // Set by the test and read by the stalled writer, hence atomic.
    std::atomic<bool> released = false;
    int written = 0;
    // The writer's own counter; the writer stalls at its tenth buffer.
    capture->setBeforeWrite([&released, &written] {
        // Only the tenth call waits. The earlier buffers pass, so the file already has content
        // when the ring starts to fill, and the later ones pass again once the writer is released.
        if (++written != 10)
            return;
        // The limit lets the writer go on after 30 seconds even if the test never releases it.
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (!released && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(10ms);
    });
    AsyncStream<CaptureProgress> progress = capture->progress();
    runTask(capture->start({}));
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (capture->diagnostics().buffersDropped == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(20ms);
    // The writer is released only after a dropped buffer has been counted or the time is up, so
    // the loss happens before it can catch up. The check below tells the two cases apart.
    released = true;
    ASSERT_GT(capture->diagnostics().buffersDropped, 0U) << "the ring never filled";
    while (nextReport(progress)) {
    }
    // stop() reports the loss by throwing InterruptedRecording, which carries the kept part as a
    // document. A normal return would hide the loss, so it fails the test.
    try {
        runTask(capture->stop());
        FAIL() << "an overflow passed as a whole recording";
    } catch (const InterruptedRecording& interrupted) {
        EXPECT_EQ(interrupted.description(),
                  QStringLiteral("Die Audioaufnahme konnte die eingehenden Buffer nicht verlustfrei verarbeiten. "
                                 "Die Aufnahme bis zum ersten Verlust wurde behalten."));
        const AudioDocument& kept = interrupted.kept();
        EXPECT_TRUE(kept.isTemporaryRecording());
        // The size counts samples of all channels, so it is divided by the channel count to get
        // frames. The lower bound of 70 times 3904 is 273280 frames, about 5.7 s at 48000 Hz.
        const std::vector<float> recorded = test::readInterleaved(kept.url().toLocalFile());
        // Ten buffers before the stall and the full ring after it.
        EXPECT_GE(static_cast<double>(recorded.size()) / kept.channelCount(), 70.0 * 3904);
        // The duration must match what is really in the file, not the time that passed during the
        // stall. The step limit below follows from the sine: at full amplitude it moves by at most
        // 2 pi times 440 / 48000, about 0.0576 per frame, while frames joined across a gap would
        // usually jump further.
        EXPECT_DOUBLE_EQ(kept.duration(), static_cast<double>(recorded.size()) / kept.channelCount() / 48000);
        // A 440 Hz sine moves by less than 0.06 from one frame to the next.
        EXPECT_LT(test::largestFrameStep(recorded, static_cast<std::size_t>(kept.channelCount())), 0.06F);
        // The kept part is the only file in the folder, so no second or partial copy was left
        // beside it.
        EXPECT_EQ(recordings(), QStringList{QFileInfo(kept.url().toLocalFile()).fileName()});
    }
    runTask(capture->cancel());
    EXPECT_EQ(recordings().size(), 1) << "a cancel after the stop keeps the take";
}

} // namespace
} // namespace belvane
