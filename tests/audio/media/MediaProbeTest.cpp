/*
 * Checks what probeMedia says about a file: its tracks, duration, codec details, protection and
 * whether it can be played. Fixtures are probed by path, with an optional list of allowed formats
 * and a depth that decides whether the data rate is measured too. Protected files and files
 * without audio come back as ordinary results with flags set, while damaged data and containers
 * off the list raise a PlatformError.
 */
#include "BelvaneAudio/media/FfmpegHandles.h"
#include "BelvaneAudio/media/MediaProbe.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "tests/support/AudioFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

namespace belvane::audio {
namespace {

using test::AudioFixtureSpec;
using test::FixtureContainer;

// formatId is a code of four characters compared in full, so the space in "aac " and the dot in
// ".mp3" count.
struct ProbeRow {
    const char* name;
    FixtureContainer container;
    const char* formatId;
};

class ProbeContainers : public testing::TestWithParam<ProbeRow> {};

TEST_P(ProbeContainers, describesThePlayableAudioTrack)
{
    AudioFixtureSpec spec;
    spec.container = GetParam().container;
    spec.sampleRate = 48000;
    spec.channels = 1;
    spec.seconds = 3;
    const MediaProbeResult probe = probeMedia(test::audioFixture(spec));
    EXPECT_FALSE(probe.hasProtectedContent);
    EXPECT_TRUE(probe.isPlayable);
    // The tolerance of 0.06 s covers the lossy containers in the table; the exact length has its
    // own test below.
    EXPECT_NEAR(probe.duration, 3.0, 0.06);
    // Fatal, because the checks below index the first track.
    ASSERT_EQ(probe.audioTracks.size(), 1u);
    EXPECT_EQ(probe.audioTracks[0].formatId, QString::fromLatin1(GetParam().formatId));
    EXPECT_EQ(probe.audioTracks[0].sampleRate, 48000);
    EXPECT_EQ(probe.audioTracks[0].channelCount, 1);
}

INSTANTIATE_TEST_SUITE_P(Containers, ProbeContainers,
                         testing::Values(ProbeRow {"wav", FixtureContainer::wav, "lpcm"},
                                         ProbeRow {"mp3", FixtureContainer::mp3, ".mp3"},
                                         ProbeRow {"m4a", FixtureContainer::m4a, "aac "},
                                         ProbeRow {"aiff", FixtureContainer::aiff, "lpcm"},
                                         ProbeRow {"caf", FixtureContainer::cafFloat, "lpcm"}),
                         [](const testing::TestParamInfo<ProbeRow>& info) { return std::string(info.param.name); });

TEST(MediaProbe, durationIsTheExactFrameCountOverTheRate)
{
    // 446292 frames at 44100 Hz are exactly 10.12 s. That is no whole number of 1024-sample AAC
    // frames: 436 of them hold 446464 samples, about 10.124 s, so a duration that counts the
    // encoder's padding fails.
    const QString path = test::lavfiFixture(QStringLiteral("exact.m4a"),
        QStringLiteral("sine=frequency=440:sample_rate=44100,atrim=end_sample=446292"),
        {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("ipod")});
    EXPECT_EQ(probeMedia(path).duration, 10.12);
}

TEST(MediaProbe, aacTrackCarriesProfileConfigurationAndDataRate)
{
    AudioFixtureSpec spec;
    spec.container = FixtureContainer::m4a;
    spec.signal = test::FixtureSignal::noise;
    spec.seconds = 5;
    const MediaProbeResult probe = probeMedia(test::audioFixture(spec), kExportFormats, ProbeDepth::measureDataRate);
    ASSERT_EQ(probe.audioTracks.size(), 1u);
    const MediaAudioTrack& track = probe.audioTracks[0];
    EXPECT_EQ(track.profile, FF_PROFILE_AAC_LOW);
    ASSERT_GE(track.codecConfiguration.size(), 2);
    // The top five bits of the first byte hold the object type: 0x12 shifted right by 3 gives 2.
    // The cast keeps a byte above 0x7F from being shifted as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(track.codecConfiguration[0]) >> 3, 2); // object type AAC LC
    EXPECT_GT(track.declaredBitRate, 0);
    // Allows 108000 to 148000 bits per second, as the rate is measured from the data and varies
    // with the content.
    EXPECT_NEAR(track.estimatedDataRate, 128000, 20000);
}

// FFmpeg's bare -1 means a failure of its own, not a refused permission.
TEST(MediaProbe, aSeekFailingInADamagedFileIsDamagedData)
{
    try {
        probeMedia(test::brokenEditListAlacFixture(), nullptr, ProbeDepth::measureDataRate);
        FAIL() << "measured a damaged file";
    } catch (const PlatformError& error) {
        // EPERM is 1 on Linux, so AVERROR(EPERM) is also -1. Translated as a system error, the
        // text would wrongly speak of permissions.
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(error.description(), QStringLiteral("Die Datei kann nicht gelesen werden. Die Daten sind ungültig oder "
                                                      "beschädigt (Fehlercode -1)."));
    }
}

TEST(MediaProbe, encryptedAacIsProtectedAndNotPlayable)
{
    const MediaProbeResult probe = probeMedia(test::encryptedAacFixture());
    EXPECT_TRUE(probe.hasProtectedContent);
    EXPECT_FALSE(probe.isPlayable);
}

TEST(MediaProbe, videoOnlyFileHasNoAudioTrack)
{
    const MediaProbeResult probe = probeMedia(test::videoOnlyFixture());
    EXPECT_TRUE(probe.audioTracks.empty());
    EXPECT_FALSE(probe.isPlayable);
    // No audio and protected audio are both unplayable, so this flag is what tells them apart.
    EXPECT_FALSE(probe.hasProtectedContent);
}

TEST(MediaProbe, exportWhitelistRefusesOtherContainers)
{
    AudioFixtureSpec spec;
    // The default fixture is a WAV, which opens without a list; the m4a test above passes with the
    // same list.
    EXPECT_THROW(probeMedia(test::audioFixture(spec), kExportFormats), PlatformError);
}

} // namespace
} // namespace belvane::audio
