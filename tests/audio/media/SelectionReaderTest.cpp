/*
 * Checks that SelectionReader cuts exactly the requested seconds out of a file. A reference decode
 * through FFmpeg supplies interleaved stereo samples, and the reader's planes are collected and
 * compared with it sample by sample, without tolerance. One test covers five formats at three
 * places, another a long MP3 near its end, and the last the spreading of mono to two channels.
 * Seconds are turned into frames by rounding to the nearest one, the same way on both sides of the
 * comparison.
 */
#include "BelvaneAudio/media/SelectionReader.h"

#include "tests/support/AudioFixtures.h"
#include "tests/support/RowNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace belvane::audio {
namespace {

// A minute of two gliding tones, so that every sample differs from its
// neighbours and a cut one frame off shows.
const QString glide = QStringLiteral(
    "aevalsrc=0.4*sin(2*PI*(200+t*20)*t)|0.3*sin(2*PI*(300+t*7)*t):s=44100:d=60");

// The options are FFmpeg output arguments that select the encoder for the fixture; name becomes
// the test's suffix.
struct Format {
    std::string name;
    QString fileName;
    QStringList options;
};

using test::PrintTo;

class SelectionReaderTest : public testing::TestWithParam<Format> {
protected:
    // Collects the whole cut until read returns false. Planes are appended after each read, so
    // this relies on read replacing their content and on there being two of them, as requested
    // from the constructor.
    static std::vector<std::vector<float>> readAll(SelectionReader& reader)
    {
        std::vector<std::vector<float>> all(2);
        std::vector<std::vector<float>> planes;
        while (reader.read(planes)) {
            for (std::size_t c = 0; c < 2; ++c)
                all[c].insert(all[c].end(), planes[c].begin(), planes[c].end());
        }
        return all;
    }
};

// The cut at the start, in the middle and near the end equals the same frames
// of a decode of the whole file from its start.
TEST_P(SelectionReaderTest, CutsTheSameFramesAsADecodeFromTheStart)
{
    const QString path = test::lavfiFixture(GetParam().fileName, glide, GetParam().options);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray whole = test::decodeWithFfmpeg(path);
    ASSERT_FALSE(whole.isEmpty());
    const auto* reference = reinterpret_cast<const float*>(whole.constData());
    // A stereo float frame takes 8 bytes, so the byte count divided by 8 gives frames.
    const auto referenceFrames = static_cast<std::int64_t>(whole.size() / static_cast<int>(2 * sizeof(float)));

    // 29.3217 s falls between two frames: times 44100 it is 1293086.97, which rounds to 1293087.
    // Truncating would start one frame early, and the gliding tones would show it.
    for (const double start : {0.0, 29.3217, 57.5}) {
        const double end = start + 2.0;
        SelectionReader reader(path, start, end, 44100, 2);
        const std::vector<std::vector<float>> cut = readAll(reader);
        const std::int64_t first = std::llround(start * 44100);
        // Limited to what the reference really holds, so the comparison cannot run past its
        // buffer.
        const std::int64_t last = std::min<std::int64_t>(referenceFrames, std::llround(end * 44100));
        // Has to stop the test on a mismatch, since the loop below indexes the cut by this length.
        ASSERT_EQ(static_cast<std::int64_t>(cut[0].size()), last - first) << "start " << start;
        // Differences are counted, not asserted one by one; a shifted cut would otherwise report
        // up to 176400 failures.
        std::int64_t differing = 0;
        for (std::int64_t i = 0; i < last - first; ++i) {
            for (std::size_t c = 0; c < 2; ++c) {
                // Frame i of channel c sits at i * 2 + c in the interleaved reference, offset by
                // the first frame of the cut.
                if (cut[c][static_cast<std::size_t>(i)] != reference[(first + i) * 2 + static_cast<std::int64_t>(c)])
                    ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "start " << start;
    }
}

// PCM can be cut at any frame, whereas MP3 and AAC decoders carry state from earlier packets, so a
// cut there needs a run-up to match exactly.
INSTANTIATE_TEST_SUITE_P(Formats, SelectionReaderTest,
    testing::Values(
        Format{"Mp3", QStringLiteral("glide.mp3"), {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("192k")}},
        Format{"Wave", QStringLiteral("glide.wav"), {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}},
        Format{"Aiff", QStringLiteral("glide.aiff"), {QStringLiteral("-c:a"), QStringLiteral("pcm_s16be")}},
        Format{"Caf", QStringLiteral("glide.caf"), {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}},
        Format{"M4a", QStringLiteral("glide.m4a"), {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("192k")}}),
    [](const testing::TestParamInfo<Format>& info) { return info.param.name; });

// A few minutes of MP3 are enough to show that a late cut lands on the same
// frames as a decode from the start, which the packet index makes cheap.
TEST(SelectionReader, CutsALongMp3NearItsEndLikeADecodeFromTheStart)
{
    test::AudioFixtureSpec spec;
    spec.signal = test::FixtureSignal::noise;
    spec.container = test::FixtureContainer::mp3;
    spec.seconds = 240;
    const QString path = test::audioFixture(spec);
    ASSERT_FALSE(path.isEmpty());
    // The middle start is again off the frame grid: 118.0011 s is frame 5203848.51, rounded to
    // 5203849. The last cut ends at 239.75 s, just inside the 240 s file.
    for (const double start : {0.0, 118.0011, 237.25}) {
        SCOPED_TRACE(start);
        const std::int64_t first = std::llround(start * 44100);
        const std::int64_t count = std::llround(2.5 * 44100);
        // Only the wanted range is returned, so the reference is indexed from 0 here, unlike in
        // the test above.
        const QByteArray expected = test::decodeWithFfmpeg(path, first, count);
        // 110250 frames of two floats are 882000 bytes; a shorter reference would be read past its
        // end below.
        ASSERT_EQ(expected.size(), static_cast<qsizetype>(count * 2 * sizeof(float)));
        const auto* reference = reinterpret_cast<const float*>(expected.constData());
        SelectionReader reader(path, start, start + 2.5, 44100, 2);
        std::vector<std::vector<float>> cut(2);
        std::vector<std::vector<float>> planes;
        while (reader.read(planes)) {
            for (std::size_t c = 0; c < 2; ++c)
                cut[c].insert(cut[c].end(), planes[c].begin(), planes[c].end());
        }
        ASSERT_EQ(static_cast<std::int64_t>(cut[0].size()), count);
        std::int64_t differing = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            for (std::size_t c = 0; c < 2; ++c)
                differing += cut[c][static_cast<std::size_t>(i)] != reference[i * 2 + static_cast<std::int64_t>(c)];
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(SelectionReader, SpreadsMonoToBothChannelsAtTheSameLevel)
{
    const QString path = test::lavfiFixture(QStringLiteral("mono.wav"),
        QStringLiteral("aevalsrc=0.125:s=44100:d=2"), {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")});
    SelectionReader reader(path, 0.5, 1.5, 44100, 2);
    std::vector<std::vector<float>> planes;
    ASSERT_TRUE(reader.read(planes));
    ASSERT_EQ(planes.size(), 2U);
    // A constant signal makes the position irrelevant. An equal-power spread would give about
    // 0.088 per channel, so 0.125 on both shows that nothing is scaled.
    EXPECT_FLOAT_EQ(planes[0][10], 0.125F);
    EXPECT_FLOAT_EQ(planes[1][10], 0.125F);
}

} // namespace
} // namespace belvane::audio
