#include "BelvaneAudio/capture/MonitorCaptureStream.h"

#include <gtest/gtest.h>

namespace belvane::test {
namespace {

using audio::MonitorCaptureStream;

// Float stereo at 48 kHz from the output's monitor, which never moves to
// another device and keeps the output awake.
TEST(MonitorCaptureStream, AsksForFloatStereoFromTheMonitorAndNeverMoves)
{
    const SystemAudioTarget target{QStringLiteral("speakers"), QStringLiteral("speakers.monitor"),
                                   QStringLiteral("Lautsprecher")};
    const MonitorCaptureStream::Configuration configuration = MonitorCaptureStream::configurationFor(target);
    EXPECT_EQ(configuration.sampleSpec.format, PA_SAMPLE_FLOAT32LE);
    EXPECT_EQ(configuration.sampleSpec.rate, 48000U);
    EXPECT_EQ(configuration.sampleSpec.channels, 2U);
    EXPECT_EQ(configuration.sourceName, "speakers.monitor");
    EXPECT_EQ(configuration.flags, PA_STREAM_START_CORKED | PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    EXPECT_EQ(configuration.fragmentBytes, 1024U * 2U * sizeof(float));
}

} // namespace
} // namespace belvane::test
