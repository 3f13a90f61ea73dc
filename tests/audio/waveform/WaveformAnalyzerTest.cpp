#include "BelvaneAudio/waveform/WaveformAnalyzer.h"
#include "BelvaneAudio/waveform/WaveformEnvelopeOperations.h"
#include "BelvaneCore/domain/AudioDocumentError.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <stdexcept>

namespace belvane {
namespace {

using audio::downsampled;
using audio::samplesInSourceTimeRange;

using test::AudioFixtureSpec;
using test::FixtureContainer;
using test::FixtureSignal;
using Source = WaveformAnalysisUpdate::Source;

struct Recorded {
    std::vector<WaveformAnalysisUpdate> updates;
    WaveformAnalyzer::UpdateHandler handler()
    {
        // Copies each update but captures this, so the Recorded object must stay where it is for
        // as long as the handler may be called.
        return [this](const WaveformAnalysisUpdate& u) { updates.push_back(u); };
    }
};

TEST(WaveformAnalyzer, bucketsFollowTheWorkedNumbers)
{
    WaveformAnalyzer analyzer(1024, test::scratchDirectory(QStringLiteral("analyzer-buckets")));
    AudioFixtureSpec ten;
    ten.container = FixtureContainer::wavFloat;
    ten.frames = 10;
    EXPECT_EQ(analyzer.runAnalysis(test::audioFixture(ten), 4).samples().size(), 4u); // 0-2, 3-5, 6-8, 9
    AudioFixtureSpec hundred = ten;
    hundred.frames = 100;
    const WaveformEnvelope envelope = analyzer.runAnalysis(test::audioFixture(hundred), 1000);
    EXPECT_EQ(envelope.samples().size(), 100u);
    EXPECT_EQ(envelope.sourceFrameCount(), 100);
    EXPECT_EQ(envelope.duration(), 100.0 / 44100);
}

TEST(WaveformAnalyzer, rmsIsOverAllChannelsAndPeakOverAny)
{
    WaveformAnalyzer analyzer(4096, test::scratchDirectory(QStringLiteral("analyzer-square")));
    AudioFixtureSpec square;
    square.signal = FixtureSignal::square;
    square.container = FixtureContainer::wavFloat;
    square.amplitude = 1.0;
    square.leftOnly = true;
    square.seconds = 1;
    const WaveformEnvelope envelope = analyzer.runAnalysis(test::audioFixture(square), 10);
    ASSERT_EQ(envelope.samples().size(), 10u);
    for (const WaveformSample& sample : envelope.samples()) {
        EXPECT_EQ(sample.peak(), 1.0f);
        EXPECT_NEAR(sample.rms(), std::sqrt(0.5), 1e-6);
    }
}

TEST(WaveformAnalyzer, noSamplesWantedTouchesNothing)
{
    WaveformAnalyzer analyzer;
    Recorded recorded;
    EXPECT_EQ(analyzer.runAnalysis(QStringLiteral("/nowhere/missing.mp3"), 0, recorded.handler()),
              WaveformEnvelope::empty());
    EXPECT_TRUE(recorded.updates.empty());
}

struct ContainerRow {
    const char* name;
    FixtureContainer container;
    int channels;
};

class AnalyzerContainers : public testing::TestWithParam<ContainerRow> {};

TEST_P(AnalyzerContainers, partialUpdatesRiseThenTheFinalOneIsCached)
{
    const QString cacheDir = test::scratchDirectory(QStringLiteral("analyzer-") + GetParam().name);
    WaveformAnalyzer analyzer(1024, cacheDir);
    AudioFixtureSpec spec;
    spec.signal = FixtureSignal::noise;
    spec.container = GetParam().container;
    spec.channels = GetParam().channels;
    spec.seconds = 20;
    const QString path = test::audioFixture(spec);

    Recorded first;
    const WaveformEnvelope envelope = analyzer.runAnalysis(path, 2000, first.handler());
    ASSERT_GE(first.updates.size(), 2u);
    double progress = 0;
    for (std::size_t i = 0; i + 1 < first.updates.size(); ++i) {
        const WaveformAnalysisUpdate& update = first.updates[i];
        EXPECT_FALSE(update.isFinal());
        EXPECT_EQ(update.source(), Source::analysis);
        EXPECT_GE(update.progress(), progress);
        progress = update.progress();
        EXPECT_LE(update.envelope().samples().size(), 2000u);
    }
    const WaveformAnalysisUpdate& last = first.updates.back();
    EXPECT_TRUE(last.isFinal());
    EXPECT_EQ(last.progress(), 1.0);
    EXPECT_EQ(last.envelope(), envelope);
    EXPECT_LE(envelope.samples().size(), 2000u);
    EXPECT_GE(envelope.samples().size(), 1990u);
    EXPECT_NEAR(envelope.duration(), 20.0, 0.03);
    EXPECT_EQ(QDir(cacheDir).entryList({QStringLiteral("*-2000.json")}, QDir::Files).size(), 1);

    Recorded again;
    EXPECT_EQ(analyzer.runAnalysis(path, 2000, again.handler()), envelope);
    ASSERT_EQ(again.updates.size(), 1u);
    EXPECT_EQ(again.updates[0].source(), Source::cache);
    EXPECT_TRUE(again.updates[0].isFinal());

    WaveformAnalyzer fresh(1024, cacheDir); // memory empty: the disk answers
    Recorded fromDisk;
    EXPECT_EQ(fresh.runAnalysis(path, 2000, fromDisk.handler()), envelope);
    ASSERT_EQ(fromDisk.updates.size(), 1u);
    EXPECT_EQ(fromDisk.updates[0].source(), Source::cache);
}

INSTANTIATE_TEST_SUITE_P(Containers, AnalyzerContainers,
                         testing::Values(ContainerRow {"wav", FixtureContainer::wav, 2},
                                         ContainerRow {"mp3", FixtureContainer::mp3, 2},
                                         ContainerRow {"m4a", FixtureContainer::m4a, 1},
                                         ContainerRow {"aiff", FixtureContainer::aiff, 1},
                                         ContainerRow {"caf", FixtureContainer::cafFloat, 2}),
                         [](const testing::TestParamInfo<ContainerRow>& info) { return std::string(info.param.name); });

TEST(WaveformAnalyzer, cancellingStoresNothing)
{
    const QString cacheDir = test::scratchDirectory(QStringLiteral("analyzer-cancel"));
    WaveformAnalyzer analyzer(1024, cacheDir);
    AudioFixtureSpec spec;
    spec.seconds = 10;
    const QString path = test::audioFixture(spec);
    int checks = 0;
    const auto cancelLater = [&] {
        if (++checks == 20)
            throw std::runtime_error("cancelled");
    };
    EXPECT_THROW(analyzer.runAnalysis(path, 500, {}, cancelLater), std::runtime_error);
    EXPECT_TRUE(QDir(cacheDir).entryList(QDir::Files).isEmpty());
    Recorded next;
    analyzer.runAnalysis(path, 500, next.handler());
    EXPECT_EQ(next.updates.back().source(), Source::analysis);
}

TEST(WaveformAnalyzer, aFolderIsUnreadable)
{
    WaveformAnalyzer analyzer;
    EXPECT_THROW(analyzer.runAnalysis(test::scratchDirectory(QStringLiteral("analyzer-folder")), 10),
                 AudioDocumentError);
}

// Each RMS is half its peak, and the frame count follows from the duration: 10 s * 44100 is
// 441000.
WaveformEnvelope envelopeOf(std::initializer_list<float> peaks, double duration = 10)
{
    std::vector<WaveformSample> samples;
    for (float p : peaks)
        samples.emplace_back(p, p / 2);
    return WaveformEnvelope(samples, duration, 44100, static_cast<std::int64_t>(duration * 44100));
}

TEST(WaveformEnvelopeOperations, downsampledGroupsOverlapWhereTheRatioIsNotWhole)
{
    const WaveformEnvelope five = envelopeOf({0.1f, 0.2f, 0.9f, 0.3f, 0.4f});
    // 5 / 2 is 2.5, so the border between the groups falls inside sample 2. That sample counts in
    // both, which is why its 0.9 is the peak of each.
    const WaveformEnvelope two = downsampled(five, 2);
    ASSERT_EQ(two.samples().size(), 2u);
    EXPECT_EQ(two.samples()[0].peak(), 0.9f); // samples 0-2
    EXPECT_EQ(two.samples()[1].peak(), 0.9f); // samples 2-4
    // RMS values are combined through their squares, not averaged: 0.2025 + 0.0225 + 0.04 is
    // 0.265, a third of that 0.0883, and the root about 0.297.
    EXPECT_NEAR(two.samples()[1].rms(), std::sqrt((0.45 * 0.45 + 0.15 * 0.15 + 0.2 * 0.2) / 3), 1e-6);
    EXPECT_EQ(two.duration(), five.duration());
    // Asking for as many samples as there are, or for more, returns the envelope unchanged;
    // nothing is interpolated.
    EXPECT_EQ(downsampled(five, 5), five);
    EXPECT_EQ(downsampled(five, 9), five);
    EXPECT_EQ(downsampled(five, 0), WaveformEnvelope::empty());
}

TEST(WaveformEnvelopeOperations, samplesOfATimeRange)
{
    std::vector<WaveformSample> samples;
    for (int i = 0; i < 100; ++i)
        samples.emplace_back(static_cast<float>(i) / 100, 0);
    const WaveformEnvelope envelope(samples, 10, 44100, 441000);
    // 100 samples over 10 s are 0.1 s each, so 2.5 s to 5.0 s are samples 25 to 49, with the end
    // exclusive. 25 is below the limit of 1000, so nothing is reduced.
    const auto cut = samplesInSourceTimeRange(envelope, 2.5, 5.0, 1000);
    ASSERT_EQ(cut.size(), 25u);
    EXPECT_EQ(cut.front().peak(), 0.25f);
    EXPECT_EQ(cut.back().peak(), 0.49f);
    EXPECT_TRUE(samplesInSourceTimeRange(envelope, 2.5, 5.0, 0).empty());
    // The start is clamped to 0, which leaves 0 s to 0.5 s, or 5 samples.
    EXPECT_EQ(samplesInSourceTimeRange(envelope, -1, 0.5, 1000).size(), 5u);
}

} // namespace
} // namespace belvane
