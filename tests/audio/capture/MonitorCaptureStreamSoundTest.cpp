/*
 * Runs MonitorCaptureStream against a live sound server, with CollectingOutput receiving what the
 * stream captures. Its callbacks arrive on the server's thread while the test's thread polls the
 * collected state through waitUntil(). The tests play audio into an output, name one that does not
 * exist, and unload one during a recording.
 */
#include "BelvaneAudio/capture/MonitorCaptureStream.h"

#include "BelvaneAudio/capture/CaptureError.h"
#include "tests/support/audio/SoundServer.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace belvane::test {
namespace {

using namespace std::chrono_literals;
using audio::MonitorCaptureStream;
using audio::MonitorStreamFormat;
using audio::PulseConnection;

// Keeps everything the stream delivers (a test may allocate on the server's thread).
class CollectingOutput : public audio::MonitorStreamOutput {
public:
    void prepare(const MonitorStreamFormat& format) override
    {
        // The mutex guards the format and the samples, which both threads use; the counters are
        // atomics and need no lock.
        std::scoped_lock lock(m_mutex);
        m_format = format;
    }
    void deliver(const float* interleaved, std::int64_t frames) noexcept override
    {
        std::scoped_lock lock(m_mutex);
        // The end of the buffer is worked out from the stored format, so prepare() must have come
        // before the first delivery.
        m_samples.insert(m_samples.end(), interleaved, interleaved + frames * m_format.channelCount);
    }
    void lost() noexcept override { ++m_lost; }
    void stoppedWithError(int code) noexcept override
    {
        // Stored before the count goes up, so a test that sees m_stops at 1 also reads the code
        // belonging to that stop.
        m_errorCode = code;
        ++m_stops;
    }

    MonitorStreamFormat format()
    {
        std::scoped_lock lock(m_mutex);
        return m_format;
    }
    // Returns a copy, so the caller can walk through it without the lock while more audio arrives.
    std::vector<float> samples()
    {
        std::scoped_lock lock(m_mutex);
        return m_samples;
    }
    std::int64_t frames()
    {
        std::scoped_lock lock(m_mutex);
        // The lower bound of 1 avoids a division by zero if no channel count has been set yet.
        return std::int64_t(m_samples.size()) / std::max(1, m_format.channelCount);
    }

    std::atomic<int> m_lost = 0;
    std::atomic<int> m_stops = 0;
    std::atomic<int> m_errorCode = 0;

private:
    std::mutex m_mutex;
    MonitorStreamFormat m_format;
    std::vector<float> m_samples;
};

// PulseAudio names the monitor source of an output after the sink, with ".monitor" added. The
// sink's name also stands in for the display name.
SystemAudioTarget targetFor(const std::string& sink)
{
    const QString name = QString::fromStdString(sink);
    return SystemAudioTarget{name, name + QStringLiteral(".monitor"), name};
}

TEST(MonitorCaptureStreamOnServer, HearsWhatIsPlayedIntoTheOutput)
{
    CollectingOutput output;
    MonitorCaptureStream stream(targetFor(testSinkName()), output);
    stream.start(5s);
    // Read without waiting, so prepare() must have been called by the time start() returns.
    EXPECT_EQ(output.format(), (MonitorStreamFormat{true, 48000.0, 2}));
    // Makes sure audio is already flowing, 50 ms of it, before the tone is played.
    ASSERT_TRUE(waitUntil([&] { return output.frames() >= 2400; }));

    PulseConnection player;
    playSamples(player, testSinkName(), sineTone(1000.0, 0.5F, 48000, 2, 24000), 48000, 2);
    const std::int64_t heard = output.frames();
    // Another 0.2 s of audio has to arrive before the stop, so that sound still on its way through
    // the server is collected too.
    ASSERT_TRUE(waitUntil([&] { return output.frames() >= heard + 9600; }));
    stream.stop(5s);

    const std::vector<float> samples = output.samples();
    float peak = 0;
    for (const float value : samples)
        peak = std::max(peak, std::abs(value));
    // A peak near 0.5 shows that the tone arrived and that its level was not changed on the way.
    EXPECT_NEAR(peak, 0.5F, 1e-3F);
    EXPECT_EQ(output.m_lost.load(), 0);
    EXPECT_EQ(output.m_stops.load(), 0);
}

TEST(MonitorCaptureStreamOnServer, AMissingOutputIsRefusedWithTheServersCode)
{
    CollectingOutput output;
    MonitorCaptureStream stream(targetFor("belvane_no_such_sink"), output);
    try {
        stream.start(5s);
        FAIL() << "the stream started";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Kind::soundServer);
        // The server's own code must come through unchanged, since it tells a missing output from
        // other failures.
        EXPECT_EQ(error.status(), PA_ERR_NOENTITY);
    }
}

// The recorded output goes away: the stream ends by itself instead of moving
// to another device, and a stop afterwards is no failure.
TEST(MonitorCaptureStreamOnServer, AnUnloadedOutputEndsTheStreamWithoutMoving)
{
    // pactl prints the index of the loaded module, which is needed to unload exactly this one
    // later.
    const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=belvane_stream_gone"), QStringLiteral("format=float32le"),
                                  QStringLiteral("rate=48000"), QStringLiteral("channels=2")});
    CollectingOutput output;
    MonitorCaptureStream stream(targetFor("belvane_stream_gone"), output);
    stream.start(5s);
    ASSERT_TRUE(waitUntil([&] { return output.frames() >= 4800; }));
    pactl({QStringLiteral("unload-module"), module});
    ASSERT_TRUE(waitUntil([&] { return output.m_stops.load() == 1; }));
    EXPECT_EQ(output.m_errorCode.load(), PA_ERR_KILLED);
    // Taken after the stop was reported. The same count after stop() shows that no audio follows
    // it, and m_stops staying at 1 shows that the requested stop is not reported as a second one.
    const std::int64_t kept = output.frames();
    EXPECT_NO_THROW(stream.stop(5s));
    EXPECT_EQ(output.frames(), kept);
    EXPECT_EQ(output.m_stops.load(), 1);
}

} // namespace
} // namespace belvane::test
