/*
 * Checks that AudioFileReader reports an exact length, delivers that many frames and lands on the
 * right frame after a seek, for several containers, sample rates and channel counts. Fixtures are
 * written with a known signal and frame count, read back through a PlanarFloatBuffer and compared
 * with the input figures or with a second, straight pass. The remaining tests cover files the
 * constructor must refuse with a PlatformError, a WAV cut short, and MP3 lengths. A reader holds a
 * position that read and seekToFrame move, so the order of calls on one reader matters.
 */
#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <vector>

namespace belvane::audio {
namespace {

using test::AudioFixtureSpec;
using test::FixtureContainer;
using test::FixtureSignal;

// One container to read. Where lossy is false, the length must match to the frame; the mp3 rows
// are held to that too.
struct ContainerRow {
    const char* name;
    FixtureContainer container;
    int sampleRate;
    int channels;
    bool lossy; // MPEG-4 keeps the encoder's own idea of the length; noise there is coded as noise (PNS)
};

// Ties two TEST_P bodies to the same table, so a new row runs both the length test and the seek
// test.
class ReaderContainers : public testing::TestWithParam<ContainerRow> {};

// Collects the samples by channel from the reader's current position to its end, and leaves the
// reader there. To get the whole file, call it before any other read or seek.
std::vector<std::vector<float>> readAll(AudioFileReader& reader, std::int64_t chunk = 4096)
{
    std::vector<std::vector<float>> all(static_cast<std::size_t>(reader.channelCount()));
    PlanarFloatBuffer buffer(reader.channelCount(), chunk);
    // The buffer is reused, and frameLength, not chunk, says how much of it is valid. With 16123
    // frames and a chunk of 1000 there are sixteen full reads, one of 123 frames, and a last one
    // that returns 0 and ends the loop.
    while (reader.read(buffer, chunk) > 0) {
        for (int c = 0; c < reader.channelCount(); ++c)
            all[static_cast<std::size_t>(c)].insert(all[static_cast<std::size_t>(c)].end(), buffer.channel(c),
                                                    buffer.channel(c) + buffer.frameLength());
    }
    return all;
}

TEST_P(ReaderContainers, lengthIsExactAndEveryFrameIsDelivered)
{
    const ContainerRow row = GetParam();
    AudioFixtureSpec spec;
    spec.container = row.container;
    spec.sampleRate = row.sampleRate;
    spec.channels = row.channels;
    // The extra 123 frames keep the end off a whole second and off the chunk size, so a dropped or
    // padded tail shows in the count.
    spec.frames = row.sampleRate * 2 + 123;
    const QString path = test::audioFixture(spec);

    AudioFileReader reader(path);
    EXPECT_EQ(reader.sampleRate(), row.sampleRate);
    EXPECT_EQ(reader.channelCount(), row.channels);
    if (row.lossy)
        EXPECT_NEAR(reader.length(), spec.frames, 1024);
    else
        EXPECT_EQ(reader.length(), spec.frames);
    EXPECT_EQ(reader.position(), 0);

    // 1000 is no multiple of the usual codec frame sizes of 1024 and 1152, so reads have to carry
    // leftover samples from one call to the next.
    const auto all = readAll(reader, 1000);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(row.channels));
    EXPECT_EQ(static_cast<std::int64_t>(all[0].size()), reader.length());
    EXPECT_EQ(reader.position(), reader.length());
    // A 0.5 sine keeps its level through every codec and channel layout.
    for (const auto& samples : all) {
        double sum = 0;
        for (float v : samples)
            sum += double(v) * v;
        // The root mean square of a sine of amplitude 0.5 is 0.5 / √2, about 0.354. A silent
        // channel or a wrong scale falls far outside 0.02.
        EXPECT_NEAR(std::sqrt(sum / double(samples.size())), 0.5 / std::sqrt(2.0), 0.02);
    }
}

TEST_P(ReaderContainers, seekLandsOnTheSameFramesAsReadingThrough)
{
    const ContainerRow row = GetParam();
    AudioFixtureSpec spec;
    // Noise differs from frame to frame, so landing one frame off fails at once. Through AAC,
    // decoded noise need not repeat between two passes, so a sine is used there. At 997 Hz and
    // 48000 Hz, one frame off still changes a sample by up to 0.065, well over the 2e-3 allowed.
    spec.signal = row.lossy ? FixtureSignal::sine : FixtureSignal::noise;
    spec.frequency = 997;
    spec.container = row.container;
    spec.sampleRate = row.sampleRate;
    spec.channels = row.channels;
    spec.seconds = 6;
    const QString path = test::audioFixture(spec);

    // The reference comes from a separate reader that never seeks.
    AudioFileReader whole(path);
    const auto reference = readAll(whole);
    const std::int64_t length = whole.length();

    AudioFileReader reader(path);
    PlanarFloatBuffer buffer(reader.channelCount(), 2048);
    // The order mixes jumps forwards and backwards on one reader. For 264600 frames the targets
    // are 132300, 1, 263600, 88200 and 0; at 263600 only 1000 frames are left, so that read must
    // come back short.
    for (const std::int64_t target : {length / 2, std::int64_t {1}, length - 1000, length / 3, std::int64_t {0}}) {
        SCOPED_TRACE(target);
        reader.seekToFrame(target);
        EXPECT_EQ(reader.position(), target);
        const std::int64_t n = reader.read(buffer, 2048);
        // Fatal on purpose: the loop below indexes buffer and reference by n, so a wrong count
        // must not reach it.
        ASSERT_EQ(n, std::min<std::int64_t>(2048, length - target));
        for (int c = 0; c < reader.channelCount(); ++c) {
            for (std::int64_t i = 0; i < n; i += 97)
                ASSERT_NEAR(buffer.channel(c)[i], reference[static_cast<std::size_t>(c)][static_cast<std::size_t>(target + i)], row.lossy ? 2e-3 : 1e-4)
                    << "channel " << c << " frame " << target + i;
        }
    }
    // A target past the end is held at the length, and reading there gives 0 rather than an error.
    reader.seekToFrame(length + 50);
    EXPECT_EQ(reader.position(), length);
    EXPECT_EQ(reader.read(buffer, 2048), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ReaderContainers,
    testing::Values(ContainerRow {"wav16Stereo44k", FixtureContainer::wav, 44100, 2, false},
                    ContainerRow {"wavFloatMono8k", FixtureContainer::wavFloat, 8000, 1, false},
                    ContainerRow {"mp3Stereo44k", FixtureContainer::mp3, 44100, 2, false},
                    ContainerRow {"mp3Mono22k", FixtureContainer::mp3, 22050, 1, false},
                    ContainerRow {"m4aStereo48k", FixtureContainer::m4a, 48000, 2, true},
                    ContainerRow {"m4aMono96k", FixtureContainer::m4a, 96000, 1, true},
                    ContainerRow {"aiffStereo44k", FixtureContainer::aiff, 44100, 2, false},
                    ContainerRow {"aifcFloatMono16k", FixtureContainer::aifc, 16000, 1, false},
                    ContainerRow {"cafStereo96k", FixtureContainer::caf, 96000, 2, false},
                    ContainerRow {"cafFloatMono48k", FixtureContainer::cafFloat, 48000, 1, false}),
    [](const testing::TestParamInfo<ContainerRow>& info) { return std::string(info.param.name); });

TEST(AudioFileReader, refusesAConcatListBehindAnMp3Name)
{
    AudioFixtureSpec spec;
    const QString target = test::audioFixture(spec);
    const QString list = test::textFixture(QStringLiteral("playlist.mp3"),
                                           "ffconcat version 1.0\nfile '" + target.toUtf8() + "'\n");
    // The braces matter: as a statement, AudioFileReader(list) would declare a new variable called
    // list instead of opening the file.
    EXPECT_THROW(AudioFileReader {list}, PlatformError);
}

TEST(AudioFileReader, refusesTextBehindAnAudioName)
{
    const QString text = test::textFixture(QStringLiteral("notes.wav"), "Dies ist keine Audiodatei.\n");
    EXPECT_THROW(AudioFileReader {text}, PlatformError);
}

TEST(AudioFileReader, refusesAFileWithoutAudioTrack)
{
    EXPECT_THROW(AudioFileReader {test::videoOnlyFixture()}, PlatformError);
}

TEST(AudioFileReader, missingFileGivesAGermanError)
{
    try {
        AudioFileReader reader(test::fixtureDirectory() + QStringLiteral("/does-not-exist.wav"));
        FAIL() << "opened a missing file";
    } catch (const PlatformError& error) {
        // Only the opening sentence is compared; the system's reason may follow it.
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Die Datei kann nicht geöffnet werden.")))
            << error.description().toStdString();
    }
}

// A refused permission comes from our own open, with its errno, never from
// FFmpeg's numbers.
TEST(AudioFileReader, aFileWithoutReadPermissionIsAccessDenied)
{
    std::string whyNot;
    const QString path = test::unreadableAudioFile(QStringLiteral("reader-permission"), whyNot);
    if (path.isEmpty())
        GTEST_SKIP() << whyNot;
    const test::OrdinaryUserRun run = test::runAsOrdinaryUser([&path]() -> std::string {
        try {
            AudioFileReader reader(path);
            return "opened a file without read permission";
        } catch (const PlatformError& error) {
            // The source is checked along with the number, because an FFmpeg error for the same
            // cause carries the negative value.
            if (error.source() != PlatformError::Source::system || error.code() != EACCES)
                return "not the system's EACCES: " + error.description().toStdString();
            if (error.description()
                != QStringLiteral("Die Datei kann nicht geöffnet werden. Der Zugriff auf die Datei wurde verweigert."))
                return "worded " + error.description().toStdString();
            return {};
        }
    });
    if (!run.cannotRun.empty())
        GTEST_SKIP() << run.cannotRun;
    EXPECT_EQ(run.failure, "");
}

TEST(AudioFileReader, truncatedWavKeepsWhatIsThere)
{
    AudioFixtureSpec spec;
    spec.seconds = 4;
    AudioFileReader reader(test::truncatedAudioFixture(spec, 0.5));
    // FFmpeg limits the data chunk to the file; the cut half frame is dropped.
    EXPECT_NEAR(reader.length(), 2 * 44100, 20);
    const auto all = readAll(reader);
    EXPECT_EQ(static_cast<std::int64_t>(all[0].size()), reader.length());
}

TEST(AudioFileReader, mp3LengthIsTheDecodedFramesNotTheEstimate)
{
    AudioFixtureSpec spec;
    spec.container = FixtureContainer::mp3;
    spec.signal = FixtureSignal::noise;
    spec.seconds = 60;
    const QString path = test::audioFixture(spec);
    // The demuxing count and the reader's length must agree on 2646000 frames.
    EXPECT_EQ(countFramesByDemuxing(path), 60 * 44100);
    AudioFileReader reader(path);
    EXPECT_EQ(reader.length(), 60 * 44100);
    reader.seekToFrame(50 * 44100);
    PlanarFloatBuffer buffer(2, 44100 * 11);
    // Asks for 11 seconds with 10 left, so 441000 of the 485100 frames must come. This shows that
    // the reported length can really be read up to its end after a seek.
    EXPECT_EQ(reader.read(buffer, 44100 * 11), 10 * 44100);
}

} // namespace
} // namespace belvane::audio
