#include "tests/support/audio/SoundServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace belvane::test {
namespace {

using namespace std::chrono_literals;
using audio::PulseConnection;

constexpr int kRate = 48000;
constexpr int kChannels = 2;

struct RoundTripCase {
    const char* name;
    bool throughMicrophone;
    // The sink's own monitor loses or repeats some frames when the null sink
    // rewinds for a new stream, so only the virtual microphone is sample-exact.
    bool exact;
};

class SoundServerRoundTrip : public testing::TestWithParam<RoundTripCase> {};

double rms(std::vector<float>::const_iterator begin, std::vector<float>::const_iterator end)
{
    double sum = 0.0;
    for (auto it = begin; it != end; ++it)
        sum += double(*it) * double(*it);
    return std::sqrt(sum / double(end - begin));
}

// A tone played into the test sink comes back from the sink's monitor and,
// sample for sample, from the virtual microphone remapped from it.
TEST_P(SoundServerRoundTrip, TonePlayedIntoTheSinkIsHeard)
{
    const RoundTripCase& row = GetParam();
    const std::string source = row.throughMicrophone ? testMicName() : testSinkName() + ".monitor";
    PulseConnection connection;
    PulseRecorder recorder(connection, source, kRate, kChannels);
    ASSERT_TRUE(recorder.waitForFrames(2400, 5s)) << "the source delivers nothing";

    constexpr std::int64_t toneFrames = kRate / 2;
    const std::vector<float> tone = sineTone(1000.0, 0.5F, kRate, kChannels, toneFrames);
    playSamples(connection, testSinkName(), tone, kRate, kChannels);
    const auto heard = static_cast<std::int64_t>(recorder.samples().size() / kChannels);
    ASSERT_TRUE(recorder.waitForFrames(heard + kRate / 5, 5s));

    const std::vector<float> recorded = recorder.samples();
    EXPECT_EQ(recorder.holes(), 0);
    const auto audible = [](float v) { return std::abs(v) > 1e-3F; };
    const auto first = std::find_if(recorded.begin(), recorded.end(), audible);
    ASSERT_NE(first, recorded.end()) << "the tone was not heard";
    const auto last = std::find_if(recorded.rbegin(), recorded.rend(), audible).base();
    const std::int64_t heardFrames = (last - first) / kChannels;
    EXPECT_NEAR(double(heardFrames), double(toneFrames), row.exact ? 2.0 : toneFrames / 20.0);
    EXPECT_NEAR(rms(first, last), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(*std::max_element(first, last), 0.5F, 1e-3F);
    if (!row.exact)
        return;
    // The tone's first frame is silent: the first audible sample is its frame 1.
    ASSERT_GE(first - recorded.begin(), kChannels);
    const auto start = first - kChannels;
    float largestError = 0.0F;
    for (std::size_t i = 0; i < tone.size(); ++i)
        largestError = std::max(largestError, std::abs(start[static_cast<std::ptrdiff_t>(i)] - tone[i]));
    EXPECT_LT(largestError, 1e-6F);
}

INSTANTIATE_TEST_SUITE_P(Sources, SoundServerRoundTrip,
                         testing::Values(RoundTripCase{"SinkMonitor", false, false},
                                         RoundTripCase{"VirtualMicrophone", true, true}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

} // namespace
} // namespace belvane::test
