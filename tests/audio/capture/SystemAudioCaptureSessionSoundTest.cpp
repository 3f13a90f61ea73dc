#include "BelvaneAudio/capture/SystemAudioCaptureSession.h"

#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneAudio/capture/OutputPickerService.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/InterruptedRecording.h"
#include "tests/support/audio/LoadedModule.h"
#include "tests/support/audio/SoundServer.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"
#include "tests/support/audio/RecordedAudio.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace belvane::test {
namespace {

using namespace std::chrono_literals;
using Answer = OutputPickerService::Answer;

// The monitor carries the sink's name with ".monitor" appended, as PulseAudio names it:
// "belvane_session_gone" is recorded from "belvane_session_gone.monitor".
SystemAudioTarget targetFor(const QString& sink)
{
    return SystemAudioTarget{sink, sink + QStringLiteral(".monitor"), sink};
}

// Answers every question with one output, or keeps it for the test.
struct Chooser {
    // Empty means that questions stay open and their answers collect in `held`.
    std::optional<SystemAudioTarget> choose;
    // In the order of the questions, so index 0 answers the first start and index 1 the second.
    std::vector<Answer> held;

    std::shared_ptr<OutputPickerService> picker()
    {
        OutputPickerService::Chooser chooser;
        chooser.present = [this](std::vector<SystemAudioTarget>, Answer answer) {
            if (choose)
                answer(choose);
            else
                held.push_back(std::move(answer));
        };
        return std::make_shared<OutputPickerService>(chooser);
    }
};

// Gives a start without a result a value, so that `RunningTask<bool>` can hold it. The task is
// taken by value because the coroutine frame must own it across the suspension; an exception from
// the start passes through and ends up in the RunningTask's `error`.
QCoro::Task<bool> started(QCoro::Task<> start)
{
    co_await std::move(start);
    co_return true;
}

// Reads reports until `enough` holds or the stream ends; returns the last one's elapsed time.
double follow(AsyncStream<CaptureProgress>& progress, const std::function<bool(double)>& enough)
{
    double elapsed = -1;
    // The sound server delivers in real time.
    while (std::optional<CaptureProgress> report = runTask(progress.next(), test::kLongTaskLimit)) {
        elapsed = report->elapsed;
        if (enough(elapsed))
            break;
    }
    return elapsed;
}

class SystemAudioSessionOnServer : public testing::Test {
protected:
    AppDirectories directories{scratchDirectory(QString::fromLatin1(
        testing::UnitTest::GetInstance()->current_test_info()->name()))};
    // Answers at once with the test sink; tests that need another output or an open question
    // change `choose` before they start.
    Chooser chooser{targetFor(QString::fromStdString(testSinkName())), {}};
};

// A tone played into the output is in the recording, sample for sample as the monitor gave it.
TEST_F(SystemAudioSessionOnServer, RecordsAToneFromTheOutputsMonitor)
{
    SystemAudioCaptureSession session(900.0, directories, chooser.picker());
    AsyncStream<CaptureProgress> progress = session.progress();
    runTask(session.start({}));
    // The 0.2 s before the player starts put silence ahead of the tone, so the first audible
    // sample found below is the tone's onset and not the start of the file.
    EXPECT_GE(follow(progress, [](double elapsed) { return elapsed >= 0.2; }), 0.2);

    audio::PulseConnection player;
    // 24000 frames at 48000 Hz are half a second of tone.
    const std::vector<float> tone = sineTone(1000.0, 0.5F, 48000, 2, 24000);
    playSamples(player, testSinkName(), tone, 48000, 2);
    // Recording on to 1.2 s leaves about half a second beyond the tone's length for its way
    // through the server.
    follow(progress, [](double elapsed) { return elapsed >= 1.2; });
    const AudioDocument document = runTask(session.stop());
    // Reports made just before the stop may still be queued; after them the stream ends.
    const double lastReported = follow(progress, [](double) { return false; });
    // Asking again after the end gives an empty result at once instead of waiting.
    EXPECT_FALSE(runTask(progress.next()).has_value());
    EXPECT_LE(lastReported, document.duration());

    EXPECT_EQ(document.url(), QUrl::fromLocalFile(session.outputURL()));
    EXPECT_TRUE(document.displayName().startsWith(QStringLiteral("Systemaudio "))) << document.displayName().toStdString();
    EXPECT_EQ(document.sampleRate(), 48000.0);
    EXPECT_EQ(document.channelCount(), 2);
    EXPECT_TRUE(document.isTemporaryRecording());
    std::int64_t frames = 0;
    const std::vector<float> recorded = readInterleaved(session.outputURL(), &frames);
    // Compared without a tolerance: the duration has to be this very quotient of the frames in the
    // file.
    EXPECT_EQ(document.duration(), double(frames) / 48000.0);
    EXPECT_GE(document.duration(), 1.2);

    const auto audible = [](float v) { return std::abs(v) > 1e-3F; };
    const auto first = std::find_if(recorded.begin(), recorded.end(), audible);
    ASSERT_NE(first, recorded.end()) << "the tone was not recorded";
    // `base()` of a reverse iterator points one past the element found, so [first, last) includes
    // the last audible sample.
    const auto last = std::find_if(recorded.rbegin(), recorded.rend(), audible).base();
    // Two interleaved channels, so half the samples are frames. The tolerance of 1200 frames is 25
    // ms.
    EXPECT_NEAR(double(last - first) / 2.0, 24000.0, 1200.0);
    EXPECT_NEAR(*std::max_element(first, last), 0.5F, 1e-3F);
    // The monitor is not sample-exact (the null sink rewinds for a new
    // player); the writer's own exactness is shown without a server.
    double sum = 0;
    // The peak alone would not notice a gap inside the tone. The root mean square does: a whole
    // sine of amplitude 0.5 gives 0.5 / √2, about 0.354, and silence in between lowers it.
    for (auto it = first; it != last; ++it)
        sum += double(*it) * double(*it);
    EXPECT_NEAR(std::sqrt(sum / double(last - first)), 0.5 / std::sqrt(2.0), 0.01);
    // A second stop hands out the same document instead of failing.
    EXPECT_EQ(runTask(session.stop()), document);
}

// The maximum ends the recording by itself: the progress stream ends at its
// length, and the file holds no buffer that starts after it.
TEST_F(SystemAudioSessionOnServer, TheMaximumEndsTheRecordingAndItsProgress)
{
    SystemAudioCaptureSession session(0.25, directories, chooser.picker());
    EXPECT_EQ(session.maximumDuration(), 1.0);
    AsyncStream<CaptureProgress> progress = session.progress();
    runTask(session.start({}));
    // The last report is exactly the maximum, even where the file runs slightly longer.
    EXPECT_EQ(follow(progress, [](double) { return false; }), 1.0);
    const AudioDocument document = runTask(session.stop());
    std::int64_t frames = 0;
    readInterleaved(session.outputURL(), &frames);
    EXPECT_GE(frames, 48000);
    // The surplus is the rest of a buffer that began before frame 48000 and was kept whole; 1024
    // frames are allowed for it.
    EXPECT_LE(frames, 48000 + 1024);
    EXPECT_EQ(document.duration(), double(frames) / 48000.0);
}

TEST_F(SystemAudioSessionOnServer, CancelRemovesTheFileAndUsesTheSessionUp)
{
    SystemAudioCaptureSession session(900.0, directories, chooser.picker());
    AsyncStream<CaptureProgress> progress = session.progress();
    runTask(session.start({}));
    follow(progress, [](double elapsed) { return elapsed >= 0.2; });
    // Without this the missing file after the cancel would prove nothing.
    ASSERT_TRUE(QFile::exists(session.outputURL()));
    runTask(session.cancel());
    EXPECT_FALSE(QFile::exists(session.outputURL()));
    EXPECT_FALSE(runTask(progress.next()).has_value());
    // A cancelled session accepts neither a new start nor a stop, though the stop of a finished
    // one may be repeated.
    EXPECT_THROW(runTask(session.start({})), CaptureError);
    EXPECT_THROW(runTask(session.stop()), CaptureError);
}

// The recorded output goes away: the progress stream ends, and stop() keeps
// what was recorded until then.
TEST_F(SystemAudioSessionOnServer, AnOutputUnloadedWhileRecordingKeepsTheMaterial)
{
    // A sink of its own, so that unloading it leaves the shared test sink alone. `load-module`
    // prints the module's index, which `unload-module` needs below.
    const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=belvane_session_gone"), QStringLiteral("format=float32le"),
                                  QStringLiteral("rate=48000"), QStringLiteral("channels=2")});
    chooser.choose = targetFor(QStringLiteral("belvane_session_gone"));
    SystemAudioCaptureSession session(900.0, directories, chooser.picker());
    AsyncStream<CaptureProgress> progress = session.progress();
    runTask(session.start({}));
    EXPECT_GE(follow(progress, [](double elapsed) { return elapsed >= 0.3; }), 0.3);
    pactl({QStringLiteral("unload-module"), module});
    // Waits for the session to notice the loss by itself; stop() comes only after the stream has
    // ended.
    follow(progress, [](double) { return false; });
    const AudioDocument document = runTask(session.stop());
    std::int64_t frames = 0;
    readInterleaved(session.outputURL(), &frames);
    EXPECT_GE(document.duration(), 0.3);
    EXPECT_EQ(document.duration(), double(frames) / 48000.0);
}

// A writer that cannot keep up: it stalls at its tenth buffer until the
// queue of 512 is full and the monitor's audio is lost. The take keeps every
// buffer before the first loss, in order and with no gap, and stop() says so
// with the kept part as a finished recording.
TEST_F(SystemAudioSessionOnServer, AnOverflowKeepsTheTakeUpToTheFirstLoss)
{
    const QString output = QStringLiteral("belvane_session_lossy");
    const LoadedModule sink({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + output,
                             QStringLiteral("format=float32le"), QStringLiteral("rate=48000"),
                             QStringLiteral("channels=2")});
    const LoadedModule sine(
        {QStringLiteral("module-sine"), QStringLiteral("sink=") + output, QStringLiteral("frequency=440")});
    chooser.choose = targetFor(output);
    std::atomic<bool> released = false;
    std::atomic<int> written = 0;
    const auto stall = [&released, &written] {
        if (++written != 10)
            return;
        const auto limit = std::chrono::steady_clock::now() + 60s;
        while (!released && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(10ms);
    };
    SystemAudioCaptureSession session(900.0, directories, chooser.picker(), {}, stall);
    AsyncStream<CaptureProgress> progress = session.progress();
    runTask(session.start({}));
    // The monitor delivers in real time: 512 buffers of 1024 frames take about 11 s.
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!session.hasLostAudio() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(20ms);
    released = true;
    ASSERT_TRUE(session.hasLostAudio()) << "the queue never filled";
    follow(progress, [](double) { return false; });

    const QString kept = QStringLiteral(
        "Systemaudio konnte nicht aufgenommen werden: Der verlustfreie Audio-Writer konnte mit dem Systemaudio nicht "
        "Schritt halten. Die Aufnahme bis zum ersten Verlust wurde behalten.");
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        try {
            runTask(session.stop());
            ADD_FAILURE() << "an overflow passed as a whole recording";
        } catch (const InterruptedRecording& interrupted) {
            EXPECT_EQ(interrupted.description(), kept);
            const AudioDocument& document = interrupted.kept();
            EXPECT_TRUE(document.isTemporaryRecording());
            EXPECT_EQ(document.url(), QUrl::fromLocalFile(session.outputURL()));
            std::int64_t frames = 0;
            const std::vector<float> recorded = readInterleaved(session.outputURL(), &frames);
            EXPECT_EQ(document.duration(), double(frames) / 48000.0);
            // Nine buffers before the stall, then the full queue; no buffer is longer than 1024 frames.
            EXPECT_EQ(written, 9 + 512);
            EXPECT_LE(frames, (9 + 512) * 1024);
            EXPECT_GE(frames, 48000 * 5);
            // A 440 Hz sine moves by less than 0.06 from one frame to the next.
            EXPECT_LT(largestFrameStep(recorded, 2), 0.06F);
            EXPECT_GT(*std::max_element(recorded.begin(), recorded.end()), 0.1F) << "the sine was not recorded";
        }
    }
    runTask(session.cancel());
    EXPECT_TRUE(QFile::exists(session.outputURL())) << "a cancel after the stop keeps the take";
}

// Picker: a cancelled choice may be tried again; a second start meanwhile is
// refused; a cancel while choosing ends the start and uses the session up.
TEST_F(SystemAudioSessionOnServer, ThePickersCancelAndASessionCancelWhileChoosing)
{
    chooser.choose.reset();
    SystemAudioCaptureSession session(900.0, directories, chooser.picker());
    RunningTask<bool> first(started(session.start({})));
    // The question must have arrived before the test can answer it through `held[0]`.
    ASSERT_TRUE(waitUntil([&] { return chooser.held.size() == 1; }));
    // Refused without asking the chooser: the second entry awaited in `held` below belongs to the
    // later start.
    EXPECT_THROW(runTask(session.start({})), CaptureError);
    // An empty answer is the picker's cancel. It ends this start with a cancellation but leaves
    // the session usable.
    chooser.held[0](std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return first.done; }));
    EXPECT_TRUE(isCancellation(first.error));

    RunningTask<bool> second(started(session.start({})));
    ASSERT_TRUE(waitUntil([&] { return chooser.held.size() == 2; }));
    // `held[1]` is left unanswered, so it is the session's cancel alone that ends the waiting
    // start.
    runTask(session.cancel());
    ASSERT_TRUE(waitUntil([&] { return second.done; }));
    EXPECT_TRUE(isCancellation(second.error));
    EXPECT_THROW(runTask(session.start({})), CaptureError);
    EXPECT_FALSE(QFile::exists(session.outputURL()));
}

TEST_F(SystemAudioSessionOnServer, AStoppedStartEndsWithACancellation)
{
    chooser.choose.reset();
    SystemAudioCaptureSession session(900.0, directories, chooser.picker());
    std::stop_source stop;
    RunningTask<bool> start(started(session.start(stop.get_token())));
    ASSERT_TRUE(waitUntil([&] { return chooser.held.size() == 1; }));
    // The stop request has to wake a start that is suspended on a question nobody answers.
    stop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return start.done; }));
    EXPECT_TRUE(isCancellation(start.error));
}

} // namespace
} // namespace belvane::test
