#include "BelvaneAudio/export/ExportJob.h"
#include "BelvaneAudio/media/FadeGain.h"

#include "tests/support/AudioFixtures.h"

#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>

namespace belvane::audio {
namespace {

constexpr int kRate = 44100;
constexpr int kWindow = 256;
constexpr double kStart = 1.0;
constexpr double kLength = 3.0;
// The level of every window outside the fades stays within 1 dB of the
// source's; inside a fade within 2 dB of the source times the ramp.
constexpr double kLevelTolerance = 1.0;
constexpr double kFadeTolerance = 2.0;

struct FidelityCase {
    std::string name;
    QString source;
    double fade;
    // The waveform signal-to-noise ratio outside the fades the codec keeps at least.
    double minimumSnr;
};

void PrintTo(const FidelityCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString sine = QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=5");
const QString pink = QStringLiteral("anoisesrc=color=pink:amplitude=0.5:seed=7:r=44100:d=5");
// A C major chord struck every half second, decaying between the strokes.
const QString chord = QStringLiteral(
    "aevalsrc=0.2*(0.25+0.75*exp(-12*mod(t\\,0.5)))*(sin(2*PI*261.63*t)+sin(2*PI*329.63*t)+sin(2*PI*392*t)):"
    "s=44100:d=5");

double decibels(double ratio)
{
    return 20 * std::log10(ratio);
}

// Mean square of the left channel over [first, first + count).
double meanSquare(std::span<const float> interleaved, std::int64_t first, std::int64_t count)
{
    double sum = 0;
    for (std::int64_t i = first; i < first + count; ++i)
        sum += static_cast<double>(interleaved[static_cast<std::size_t>(2 * i)]) * interleaved[static_cast<std::size_t>(2 * i)];
    return sum / static_cast<double>(count);
}

std::span<const float> samples(const QByteArray& bytes)
{
    return {reinterpret_cast<const float*>(bytes.constData()), static_cast<std::size_t>(bytes.size()) / sizeof(float)};
}

// The export of `length` seconds from kStart with both fades, as a ringtone
// in a fresh folder; its path.
QString exportFrom(const QString& source, double length, double fade)
{
    const QString folder = test::scratchDirectory(QStringLiteral("fidelity"));
    QDir().mkpath(folder + QStringLiteral("/Exports"));
    const ExportJob job{source, folder + QStringLiteral("/ton.m4r"),
                        TimeSelection::unchecked(kStart, kStart + length, kStart + length),
                        ExportConfiguration(ExportFileType::ringtone, kRate, 2, 256000, fade, fade)};
    runExportJob(job, folder + QStringLiteral("/Exports/export-")
                          + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".m4a"), {});
    return job.destinationPath;
}

class ExportFidelityTest : public testing::TestWithParam<FidelityCase> {};

TEST_P(ExportFidelityTest, MatchesTheSourceCutWindowByWindow)
{
    const FidelityCase& c = GetParam();
    const QString source = test::lavfiFixture(QStringLiteral("fidelity.wav"), c.source,
        {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")});
    ASSERT_FALSE(source.isEmpty());
    const QString exportPath = exportFrom(source, kLength, c.fade);

    const auto frames = static_cast<std::int64_t>(kLength * kRate);
    const QByteArray cutBytes = test::decodeWithFfmpeg(source, static_cast<std::int64_t>(kStart * kRate), frames);
    const QByteArray exportBytes = test::decodeWithFfmpeg(exportPath);
    ASSERT_EQ(cutBytes.size(), frames * 2 * static_cast<qsizetype>(sizeof(float)));
    // The ffmpeg program keeps the encoder's padding at the end: only the start is cut.
    ASSERT_GE(exportBytes.size(), cutBytes.size());
    // The source as the export should sound: the cut times its ramps.
    std::vector<float> expected(samples(cutBytes).begin(), samples(cutBytes).end());
    for (std::int64_t i = 0; i < frames; ++i) {
        const float gain = fadeGain(static_cast<double>(i) / kRate, kLength, c.fade, c.fade);
        expected[static_cast<std::size_t>(2 * i)] *= gain;
        expected[static_cast<std::size_t>(2 * i + 1)] *= gain;
    }
    const std::span<const float> exported = samples(exportBytes);
    const auto fadeFrames = static_cast<std::int64_t>(std::ceil(c.fade * kRate));

    double signal = 0;
    double noise = 0;
    for (std::int64_t first = 0; first + kWindow <= frames; first += kWindow) {
        const bool inFade = first < fadeFrames || first + kWindow > frames - fadeFrames;
        const double want = meanSquare(expected, first, kWindow);
        const double got = meanSquare(exported, first, kWindow);
        const double level = decibels(std::sqrt(got / want));
        EXPECT_LE(std::abs(level), inFade ? kFadeTolerance : kLevelTolerance)
            << "window at frame " << first << (inFade ? " (fade)" : "");
        if (inFade)
            continue;
        for (std::int64_t i = first; i < first + kWindow; ++i) {
            const double error = exported[static_cast<std::size_t>(2 * i)] - expected[static_cast<std::size_t>(2 * i)];
            signal += static_cast<double>(expected[static_cast<std::size_t>(2 * i)]) * expected[static_cast<std::size_t>(2 * i)];
            noise += error * error;
        }
    }
    const double snr = 10 * std::log10(signal / noise);
    RecordProperty("snr_db", QString::number(snr, 'f', 1).toStdString());
    EXPECT_GE(snr, c.minimumSnr);
}

INSTANTIATE_TEST_SUITE_P(Signals, ExportFidelityTest,
    testing::Values(FidelityCase{"SineWithoutFades", sine, 0, 30},
                    FidelityCase{"SineWithFades", sine, 0.02, 30},
                    FidelityCase{"PinkNoiseWithoutFades", pink, 0, 10},
                    FidelityCase{"PinkNoiseWithFades", pink, 0.02, 10},
                    FidelityCase{"ChordWithoutFades", chord, 0, 20},
                    FidelityCase{"ChordWithFades", chord, 0.02, 20}),
    [](const testing::TestParamInfo<FidelityCase>& info) { return info.param.name; });

// The frame at which the signal first reaches `level`, or -1.
std::int64_t onset(std::span<const float> interleaved, float level)
{
    for (std::size_t i = 0; i < interleaved.size(); i += 2) {
        if (std::abs(interleaved[i]) >= level)
            return static_cast<std::int64_t>(i / 2);
    }
    return -1;
}

class ExportAlignmentTest : public testing::TestWithParam<test::FixtureContainer> {};

// A click at 1.5 s of the source lies 0.5 s into an export from 1 s: the edit
// list takes exactly the encoder's priming away, whatever the source's own delay.
TEST_P(ExportAlignmentTest, KeepsAKnownClickOnItsFrame)
{
    test::AudioFixtureSpec spec;
    spec.signal = test::FixtureSignal::pulse;
    spec.container = GetParam();
    spec.seconds = 3;
    spec.pulseAt = 1.5;
    const QString source = test::audioFixture(spec);
    ASSERT_FALSE(source.isEmpty());
    const QString exported = exportFrom(source, 1.5, 0);

    const QByteArray sourceBytes = test::decodeWithFfmpeg(source);
    const QByteArray exportBytes = test::decodeWithFfmpeg(exported);
    const std::int64_t click = onset(samples(sourceBytes), 0.25F);
    ASSERT_GT(click, static_cast<std::int64_t>(kStart * kRate));
    EXPECT_NEAR(static_cast<double>(onset(samples(exportBytes), 0.25F)), static_cast<double>(click - kStart * kRate), 2);
}

INSTANTIATE_TEST_SUITE_P(Sources, ExportAlignmentTest,
    testing::Values(test::FixtureContainer::wav, test::FixtureContainer::mp3, test::FixtureContainer::m4a),
    [](const testing::TestParamInfo<test::FixtureContainer>& info) { return test::fixtureExtension(info.param).toStdString(); });

} // namespace
} // namespace belvane::audio
