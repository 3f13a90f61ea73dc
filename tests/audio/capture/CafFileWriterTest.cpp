/*
 * Writes CAF files and reads them back with the project's reader, comparing frame counts and
 * sample values exactly. The tests also cover a file whose writer has not closed it yet, and paths
 * that are already taken by a file or a symbolic link. Each test works in its own scratch
 * directory.
 */
#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/capture/CafFileWriter.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <cmath>
#include <vector>

#include <sys/stat.h>

namespace belvane::audio {
namespace {

// Fills each channel with a sine of peak 0.8. Channel 1 runs twice as fast as channel 0, so
// swapped channels would show.
PlanarFloatBuffer ramp(int channels, std::int64_t frames)
{
    PlanarFloatBuffer buffer(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (std::int64_t i = 0; i < frames; ++i)
            buffer.channel(c)[i] = static_cast<float>(std::sin(0.001 * double(i) * (c + 1)) * 0.8);
    buffer.setFrameLength(frames);
    return buffer;
}

TEST(CafFileWriter, writtenFramesReadBackExactly)
{
    const QString dir = test::scratchDirectory(QStringLiteral("caf-roundtrip"));
    const QString path = dir + QStringLiteral("/input-1.caf");
    const PlanarFloatBuffer source = ramp(2, 10000);
    {
        CafFileWriter writer(path, 48000, 2);
        writer.write(source);
        const std::vector<float> interleaved {0.25f, -0.25f, 0.5f, -0.5f};
        writer.writeInterleaved(interleaved.data(), 2);
        // The four interleaved floats are two stereo frames, on top of the 10000 planar ones.
        EXPECT_EQ(writer.framesWritten(), 10002);
        writer.close();
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits; only the owner may read and write the recording.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    AudioFileReader reader(path);
    EXPECT_EQ(reader.sampleRate(), 48000);
    EXPECT_EQ(reader.channelCount(), 2);
    EXPECT_EQ(reader.length(), 10002);
    PlanarFloatBuffer back(2, 20000);
    // Asks for more than the file holds, so the result must be the frames really read.
    ASSERT_EQ(reader.read(back, 20000), 10002);
    for (int c = 0; c < 2; ++c)
        for (std::int64_t i = 0; i < 10000; i += 37)
            ASSERT_EQ(back.channel(c)[i], source.channel(c)[i]);
    // Frame 10001 is the last one and holds the second interleaved pair, 0.5 and -0.5.
    EXPECT_EQ(back.channel(0)[10001], 0.5f);
    EXPECT_EQ(back.channel(1)[10001], -0.5f);
}

TEST(CafFileWriter, anUnclosedRecordingStillReads)
{
    const QString dir = test::scratchDirectory(QStringLiteral("caf-crash"));
    const QString path = dir + QStringLiteral("/input-2.caf");
    const QString copy = dir + QStringLiteral("/copy.caf");
    CafFileWriter writer(path, 44100, 1);
    writer.write(ramp(1, 44100));
    // Copied while the writer is still open, so the copy is what a crash at this moment would
    // leave. Its length must already be readable.
    ASSERT_TRUE(QFile::copy(path, copy));
    AudioFileReader reader(copy);
    EXPECT_EQ(reader.length(), 44100);
}

TEST(CafFileWriter, neverReplacesOrFollowsAnExistingEntry)
{
    const QString dir = test::scratchDirectory(QStringLiteral("caf-exclusive"));
    const QString existing = dir + QStringLiteral("/existing.caf");
    const QString target = dir + QStringLiteral("/target.txt");
    const QString link = dir + QStringLiteral("/link.caf");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    // The link's target does not exist, so a writer that followed the link would create it, which
    // the check on target below would notice.
    ASSERT_TRUE(QFile::link(target, link));

    try {
        CafFileWriter writer(existing, 44100, 2);
        FAIL() << "replaced an existing file";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), EEXIST);
        EXPECT_EQ(error.description(), QStringLiteral("Die Datei existiert bereits."));
    }
    EXPECT_THROW(CafFileWriter(link, 44100, 2), PlatformError);
    EXPECT_FALSE(QFile::exists(target));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
}

} // namespace
} // namespace belvane::audio
