#include "BelvaneAudio/preview/SelectionPreviewPlayer.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneCore/domain/AudioDocumentError.h"

#include "tests/support/audio/SoundServer.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/PlayheadReadings.h"
#include "tests/support/RunTask.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include <sys/stat.h>

namespace belvane {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;

// At this rate a window is 480 frames, and 100 windows make one second.
constexpr int recordRate = 48000;
// 10 ms windows of the recorded monitor.
constexpr std::size_t window = recordRate / 100;

// Silence, with a 440 Hz tone of amplitude 0.5 from 3 s to 6 s.
QString toneFile()
{
    // The commas inside between() are escaped, because an unescaped comma separates filters in an
    // FFmpeg graph.
    return test::lavfiFixture(QStringLiteral("tone.wav"),
        QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t)*between(t\\,3\\,6):s=44100:c=stereo:d=9"),
        {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")});
}

// The peak of each 10 ms window of the left channel.
std::vector<float> envelope(const std::vector<float>& interleaved)
{
    std::vector<float> peaks;
    // Steps by 960 values, as two channels are interleaved; an incomplete window at the end is
    // dropped.
    for (std::size_t start = 0; start + window * 2 <= interleaved.size(); start += window * 2) {
        float peak = 0;
        for (std::size_t i = 0; i < window; ++i)
            peak = std::max(peak, std::abs(interleaved[start + 2 * i]));
        peaks.push_back(peak);
    }
    return peaks;
}

// A 10 ms window holds over four periods of the 440 Hz tone, so its peak reaches the full 0.5 and
// clears the threshold of 0.1 easily. Silence and the quiet ends of a fade do not count.
std::size_t loudWindows(const std::vector<float>& peaks)
{
    return static_cast<std::size_t>(std::count_if(peaks.begin(), peaks.end(), [](float p) { return p > 0.1F; }));
}

class SelectionPreviewPlayerSoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_connection.connect(5s);
        m_path = toneFile();
        ASSERT_FALSE(m_path.isEmpty());
    }

    // Empty means idle: never started, stopped, refused or played to the end.
    std::optional<double> now() { return runTask(m_player.currentTime()); }

    // Lets the event loop run for a while (the player's completions arrive through it).
    static void spin(std::chrono::milliseconds time)
    {
        // The condition is never met, so the wait lasts the full time and its result is of no
        // interest.
        waitUntil([] { return false; }, time);
    }

    QString m_path;
    audio::PulseConnection m_connection;
    SelectionPreviewPlayer m_player;
};

TEST_F(SelectionPreviewPlayerSoundTest, PlaysTheSelectionOnceWithAFadeInFromSilence)
{
    test::PulseRecorder recorder(m_connection, test::testSinkName() + ".monitor", recordRate, 2);
    const TimeSelection selection(3.5, 5.5, 9.0);
    runTask(m_player.play(m_path, selection, false, 0.3, 0.3));
    double latest = 0;
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<double> t = now();
        if (t)
            latest = std::max(latest, *t);
        return !t;
    }, 20s)) << "the preview did not end";
    EXPECT_LE(latest, 5.5);
    EXPECT_GT(latest, 3.5);
    spin(2500ms);

    const std::vector<float> peaks = envelope(recorder.samples());
    const auto onset = std::find_if(peaks.begin(), peaks.end(), [](float p) { return p > 0.005F; });
    ASSERT_NE(onset, peaks.end()) << "nothing was heard";
    // The first 50 ms rise from silence, well below the tone's level.
    EXPECT_LT(*std::max_element(onset, onset + 5), 0.15F);
    // A second later the tone plays at its own level.
    EXPECT_NEAR(*(onset + 100), 0.5F, 0.05F);
    // Two seconds were selected; the fades take some of it below the threshold.
    EXPECT_NEAR(static_cast<double>(loudWindows(peaks)), 170.0, 25.0);
}

TEST_F(SelectionPreviewPlayerSoundTest, PauseStopsTheSoundAndResumeGoesOn)
{
    const TimeSelection selection(3.0, 6.0, 9.0);
    runTask(m_player.play(m_path, selection, false, 0.0, 0.0));
    ASSERT_TRUE(waitUntil([&] { return now().value_or(0) > 3.4; }, 10s));
    runTask(m_player.pause());
    const std::optional<double> paused = now();
    ASSERT_TRUE(paused);
    // Whatever the sink still held plays out; then it is quiet.
    spin(3000ms);
    EXPECT_EQ(now(), paused);
    {
        test::PulseRecorder recorder(m_connection, test::testSinkName() + ".monitor", recordRate, 2);
        ASSERT_TRUE(recorder.waitForFrames(recordRate, 5s));
        EXPECT_EQ(loudWindows(envelope(recorder.samples())), 0U);
    }
    test::PulseRecorder recorder(m_connection, test::testSinkName() + ".monitor", recordRate, 2);
    runTask(m_player.resume());
    ASSERT_TRUE(waitUntil([&] { return now().value_or(0) > *paused + 0.5; }, 10s));
    spin(2500ms);
    EXPECT_GT(loudWindows(envelope(recorder.samples())), 50U);
    runTask(m_player.stop());
    EXPECT_FALSE(now());
}

TEST_F(SelectionPreviewPlayerSoundTest, LoopRestartsAtTheSelectionStart)
{
    test::PulseRecorder recorder(m_connection, test::testSinkName() + ".monitor", recordRate, 2);
    const TimeSelection selection(3.0, 4.0, 9.0);
    runTask(m_player.play(m_path, selection, true));
    // More than one pass of the one-second selection is heard.
    ASSERT_TRUE(waitUntil([&] { return loudWindows(envelope(recorder.samples())) > 160; }, 20s));
    EXPECT_TRUE(now());
    runTask(m_player.stop());
    EXPECT_FALSE(now());
}

TEST_F(SelectionPreviewPlayerSoundTest, SeekWhilePausedStaysPausedAtTheTarget)
{
    const TimeSelection selection(3.0, 6.0, 9.0);
    runTask(m_player.play(m_path, selection, false));
    runTask(m_player.pause());
    runTask(m_player.seek(4.5));
    EXPECT_EQ(now(), 4.5);
    runTask(m_player.seek(10.0));
    EXPECT_EQ(now(), 6.0 - 0.001);
    runTask(m_player.seek(1.0));
    EXPECT_EQ(now(), 3.0);
    runTask(m_player.seek(4.5));
    runTask(m_player.resume());
    ASSERT_TRUE(waitUntil([&] { return now().value_or(0) > 4.7; }, 10s));
    runTask(m_player.stop());
}

// The sequence of a pause, a jump back to the start and a resume: the clock
// must follow the sound after each round, not stand at some earlier value.
TEST_F(SelectionPreviewPlayerSoundTest, AfterPauseSeekAndResumeTheClockFollowsTheSound)
{
    const TimeSelection selection(1.0, 8.5, 9.0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        runTask(m_player.play(m_path, selection, false, 0.0, 0.0));
        ASSERT_TRUE(waitUntil([&] { return now().value_or(0) > 2.5; }, 10s));
        runTask(m_player.pause());
        spin(200ms);
        runTask(m_player.seek(selection.start()));
        runTask(m_player.resume());
        test::expectKeepsPace(test::readPlayhead([&] { return now().value_or(-1); }, 4000ms), selection.start());
        runTask(m_player.stop());
    }
}

TEST_F(SelectionPreviewPlayerSoundTest, AfterTheEndResumeAndSeekAreRefused)
{
    runTask(m_player.play(m_path, TimeSelection(7.5, 8.5, 9.0), false));
    ASSERT_TRUE(waitUntil([&] { return !now(); }, 20s));
    EXPECT_THROW(runTask(m_player.resume()), AudioDocumentError);
    EXPECT_THROW(runTask(m_player.seek(8.0)), AudioDocumentError);
}

TEST_F(SelectionPreviewPlayerSoundTest, ASelectionBeyondTheFileIsRefusedAndLeavesThePlayerIdle)
{
    try {
        runTask(m_player.play(m_path, TimeSelection::unchecked(9.5, 11.0, 12.0), false));
        FAIL() << "played";
    } catch (const AudioDocumentError& error) {
        EXPECT_EQ(error.kind(), AudioDocumentError::Kind::invalidDuration);
    }
    EXPECT_FALSE(now());
}

// A pipe put where the file was is refused at once instead of blocking the
// player's open for ever.
TEST_F(SelectionPreviewPlayerSoundTest, ANamedPipeIsRefusedWithoutWaiting)
{
    const QString pipe = test::scratchDirectory(QStringLiteral("preview-fifo")) + QStringLiteral("/song.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    try {
        runTask(m_player.play(pipe, TimeSelection(0.0, 1.0, 12.0), false));
        FAIL() << "played";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("Die Quelle ist keine gewöhnliche Datei."));
    }
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(now());
}

} // namespace
} // namespace belvane
