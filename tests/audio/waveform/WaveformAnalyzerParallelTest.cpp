#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/waveform/WaveformAnalyzer.h"
#include "BelvaneCore/domain/AudioDocumentError.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace belvane {
namespace {

using test::AudioFixtureSpec;
using test::FixtureContainer;
using test::FixtureSignal;
using Clock = std::chrono::steady_clock;

// Four stretches of at least a second, whatever the codec.
const WaveformParallelism kSideBySide {4, 1.0, true};

// Pairs an update with the moment the handler received it, so that the spacing of updates can be
// checked afterwards.
struct Timed {
    WaveformAnalysisUpdate update;
    Clock::time_point at;
};

struct Analysis {
    std::optional<WaveformEnvelope> envelope;
    std::vector<Timed> updates;
    QByteArray record; // the disk cache's one record, empty when there is none
};

// `pause`: how long the first update holds the calling thread (the stretches go on).
Analysis analyse(const QString& path, std::int64_t samples, const WaveformParallelism& parallelism, const QString& name,
                 std::chrono::milliseconds pause = {})
{
    constexpr std::uint32_t chunk = 4096;
    const QString cacheDir = test::scratchDirectory(name);
    WaveformAnalyzer analyzer(chunk, cacheDir, parallelism);
    Analysis run;
    run.envelope = analyzer.runAnalysis(path, samples, [&](const WaveformAnalysisUpdate& u) {
        run.updates.push_back({u, Clock::now()});
        if (run.updates.size() == 1)
            std::this_thread::sleep_for(pause);
    });
    const QStringList records = QDir(cacheDir).entryList({QStringLiteral("*.json")}, QDir::Files);
    if (records.size() == 1) {
        QFile file(cacheDir + QLatin1Char('/') + records.front());
        if (file.open(QIODevice::ReadOnly))
            run.record = file.readAll();
    }
    return run;
}

// Asks the planner how a file would be divided, so that a test can make sure its file really is
// read in several stretches.
std::size_t stretchesFor(const QString& path, std::int64_t samples, const WaveformParallelism& parallelism)
{
    const audio::AudioFileReader reader(path);
    // Rounds up so that no more than `samples` buckets are needed: 882123 frames over 1000 samples
    // give 883 frames a bucket.
    const std::int64_t bucket = (reader.length() + samples - 1) / samples;
    return planStretches(reader.length(), reader.sampleRate(), bucket, reader.codecName(), parallelism).size();
}

struct FormatRow {
    const char* name;
    FixtureContainer container;
    FixtureSignal signal;
    int sampleRate;
    int channels;
};

class SideBySideFormats : public testing::TestWithParam<FormatRow> {};

// A length that is no multiple of the bucket (the last bucket is short) and
// a chunk that cuts buckets: the stretches must fold exactly what one reading
// from the start folds.
TEST_P(SideBySideFormats, giveTheEnvelopeAndRecordOfOneReadingFromTheStart)
{
    const FormatRow row = GetParam();
    AudioFixtureSpec spec;
    spec.container = row.container;
    spec.signal = row.signal;
    spec.sampleRate = row.sampleRate;
    spec.channels = row.channels;
    // At 44100 Hz this is 882123 frames. With buckets of 883 frames, 999 full ones hold 882117,
    // which leaves 6 frames for the last.
    spec.frames = 20 * row.sampleRate + 123;
    const QString path = test::audioFixture(spec);
    // Without this check a plan of one stretch would compare two readings from the start and prove
    // nothing.
    ASSERT_EQ(stretchesFor(path, 1000, kSideBySide), 4u);

    const Analysis inOrder = analyse(path, 1000, WaveformParallelism::sequential(), QStringLiteral("order-") + row.name);
    const Analysis sideBySide = analyse(path, 1000, kSideBySide, QStringLiteral("side-") + row.name);
    ASSERT_TRUE(inOrder.envelope && sideBySide.envelope);
    EXPECT_EQ(sideBySide.envelope->samples().size(), inOrder.envelope->samples().size());
    EXPECT_EQ(*sideBySide.envelope, *inOrder.envelope); // bit for bit: the chunks cut the buckets alike
    // Two missing records would also be equal, so one must be shown to exist first.
    EXPECT_FALSE(inOrder.record.isEmpty());
    EXPECT_EQ(sideBySide.record, inOrder.record);
    EXPECT_EQ(sideBySide.updates.back().update.envelope(), *inOrder.envelope);
}

// AAC only without noise substitution: its generator runs through the whole
// file, so a stretch read from its middle draws other noise.
INSTANTIATE_TEST_SUITE_P(
    Formats, SideBySideFormats,
    testing::Values(FormatRow {"mp3Stereo", FixtureContainer::mp3, FixtureSignal::noise, 44100, 2},
                    FormatRow {"mp3Mono22k", FixtureContainer::mp3, FixtureSignal::noise, 22050, 1},
                    FormatRow {"m4aSine48k", FixtureContainer::m4a, FixtureSignal::sine, 48000, 2},
                    FormatRow {"wav", FixtureContainer::wav, FixtureSignal::noise, 44100, 2},
                    FormatRow {"aiffMono", FixtureContainer::aiff, FixtureSignal::noise, 44100, 1},
                    FormatRow {"cafFloat", FixtureContainer::cafFloat, FixtureSignal::noise, 44100, 2}),
    [](const testing::TestParamInfo<FormatRow>& info) { return std::string(info.param.name); });

QString noiseMp3(double seconds)
{
    AudioFixtureSpec spec;
    spec.container = FixtureContainer::mp3;
    spec.signal = FixtureSignal::noise;
    spec.seconds = seconds;
    return test::audioFixture(spec);
}

TEST(SideBySide, partialUpdatesGrowFromTheStartAtMostEveryInterval)
{
    // Two long stretches keep the analysis busy long enough for several updates.
    const QString path = noiseMp3(600);
    const Analysis run = analyse(path, 24000, {2, 1.0, false}, QStringLiteral("side-updates"),
                                 std::chrono::milliseconds(100));
    ASSERT_TRUE(run.envelope);
    const std::vector<WaveformSample>& all = run.envelope->samples();
    ASSERT_GE(run.updates.size(), 3u);
    double progress = 0;
    std::int64_t frames = 0;
    // Leaves out the last update, which is the final one and is checked at the end.
    for (std::size_t i = 0; i + 1 < run.updates.size(); ++i) {
        SCOPED_TRACE(i);
        const WaveformAnalysisUpdate& partial = run.updates[i].update;
        EXPECT_FALSE(partial.isFinal());
        EXPECT_GT(partial.progress(), progress);
        progress = partial.progress();
        const WaveformEnvelope& envelope = partial.envelope();
        // The frame count may stand still while the progress must rise: progress counts what has
        // been decoded anywhere, the envelope only what joins up from the start.
        EXPECT_GE(envelope.sourceFrameCount(), frames);
        frames = envelope.sourceFrameCount();
        EXPECT_GE(envelope.samples().size(), 1u);
        // Must stop the test, because std::equal below would otherwise read past the end of the
        // final samples.
        ASSERT_LE(envelope.samples().size(), all.size());
        EXPECT_TRUE(std::equal(envelope.samples().begin(), envelope.samples().end(), all.begin()))
            << "a partial envelope is not the start of the final one";
        // 0.15 s apart where they are sent; this handler sees them later by
        // however long the thread waited for a core in between.
        if (i > 0) {
            EXPECT_GE(run.updates[i].at - run.updates[i - 1].at, std::chrono::milliseconds(100));
        }
    }
    // The second stretch ran on while the first update held the caller, so the
    // share decoded outgrows the prefix shown.
    const WaveformAnalysisUpdate& second = run.updates[1].update;
    ASSERT_FALSE(second.isFinal());
    // Turns the progress into frames of the 600 second file: 0.1 would be 2646000. It must lead
    // the prefix by more than one second, that is 44100 frames.
    EXPECT_GT(second.progress() * 600 * 44100, static_cast<double>(second.envelope().sourceFrameCount()) + 44100);
    EXPECT_TRUE(run.updates.back().update.isFinal());
}

// Linux keeps one folder for each thread of the process here, so counting the folders counts the
// threads.
std::size_t threadCount()
{
    return static_cast<std::size_t>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST(SideBySide, aStopEndsEveryStretchCachesNothingAndLeavesNoThread)
{
    const QString path = noiseMp3(240);
    const QString cacheDir = test::scratchDirectory(QStringLiteral("side-stop"));
    WaveformAnalyzer analyzer(1024, cacheDir, kSideBySide);
    const std::size_t before = threadCount();
    std::size_t during = 0;
    int checks = 0;
    const auto stopLater = [&] {
        if (++checks < 40)
            return;
        during = threadCount();
        throw std::runtime_error("stopped");
    };
    const auto started = Clock::now();
    EXPECT_THROW(analyzer.runAnalysis(path, 24000, {}, stopLater), std::runtime_error);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(3)); // far less than the whole file
    EXPECT_EQ(during, before + 4);
    EXPECT_EQ(threadCount(), before);
    EXPECT_TRUE(QDir(cacheDir).entryList(QDir::Files).isEmpty());
}

struct PlanRow {
    const char* name;
    std::int64_t length;
    const char* codec;
    std::size_t stretches; // 0: as many as the policy allows
};

TEST(SideBySide, theStandardPlanSplitsOnlyLongMp3s)
{
    const WaveformParallelism standard = WaveformParallelism::standard();
    EXPECT_GE(standard.mostStretches, 1);
    EXPECT_LE(standard.mostStretches, 8);
    // The limit may be anything from 1 to 8, so the rows are stated relative to it: with a limit
    // of 1 even the 90 second file stays whole.
    const std::size_t most = static_cast<std::size_t>(standard.mostStretches);
    // The first two rows lie on either side of the shortest length that is split: 90 seconds make
    // two stretches, 80 do not. The last two are long enough but not MP3.
    const PlanRow rows[] = {
        {"a song", 44100 * 80, "mp3", 1},
        {"two shortest stretches", 44100 * 90, "mp3", std::min<std::size_t>(2, most)},
        {"ten minutes", 44100 * 600, "mp3", 0},
        {"three hours", 44100 * 10800, "mp3", 0},
        {"three hours of AAC", 44100 * 10800, "aac", 1},
        {"three hours of PCM", 44100 * 10800, "pcm_s16le", 1},
    };
    for (const PlanRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Rounded up as in stretchesFor: 90 seconds are 3969000 frames, which over 24000 samples
        // give buckets of 166.
        const std::int64_t bucket = (row.length + 23999) / 24000;
        const std::vector<WaveformStretch> plan = planStretches(row.length, 44100, bucket, row.codec, standard);
        EXPECT_EQ(plan.size(), row.stretches ? row.stretches : most);
        std::int64_t next = 0;
        for (const WaveformStretch& stretch : plan) {
            // Each stretch begins where the one before ended, and on a bucket boundary, so no
            // frame is lost or read twice and no bucket is shared by two stretches.
            EXPECT_EQ(stretch.first, next);
            EXPECT_EQ(stretch.first % bucket, 0);
            EXPECT_GT(stretch.end, stretch.first);
            next = stretch.end;
        }
        EXPECT_EQ(next, row.length);
    }
}

// An M4A whose index is sound but whose audio bytes from `fraction` on are
// 0xEE (an empty frame, no sync word): the AAC decoder refuses every frame
// there and goes on.
QString spoiledFrom(double fraction)
{
    AudioFixtureSpec spec;
    spec.container = FixtureContainer::m4a;
    spec.seconds = 20;
    QFile file(test::audioFixture(spec));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // An MP4 box starts with its four-byte size, followed by its type, so the box begins four
    // bytes before the name. If the name is not found, -1 becomes -5 and the check below catches
    // it.
    const qsizetype box = bytes.indexOf("mdat") - 4;
    if (box < 0)
        return {};
    // The size is stored with the highest byte first and counts the eight bytes of size and type
    // as well.
    const auto size = static_cast<qsizetype>(static_cast<quint32>(static_cast<unsigned char>(bytes[box])) << 24
                                             | static_cast<unsigned char>(bytes[box + 1]) << 16
                                             | static_cast<unsigned char>(bytes[box + 2]) << 8
                                             | static_cast<unsigned char>(bytes[box + 3]));
    // Measured within the audio bytes alone: for a box of 1008 bytes and a fraction of 0.5, the
    // spoiled part begins 508 bytes after the start of the box.
    const qsizetype from = box + 8 + static_cast<qsizetype>(fraction * static_cast<double>(size - 8));
    // Replaces the bytes with as many others, so that the positions in the file's index still
    // hold.
    bytes.replace(from, box + size - from, QByteArray(box + size - from, '\xee'));
    return test::textFixture(QStringLiteral("spoiled-ee-%1.m4a").arg(fraction), bytes);
}

struct PolicyRow {
    const char* name;
    WaveformParallelism parallelism;
};

// Runs each test once in order and once side by side, since both policies must treat broken audio
// alike.
class UndecodableAudio : public testing::TestWithParam<PolicyRow> {};

TEST_P(UndecodableAudio, nothingDecodedIsUnreadableAndCachesNothing)
{
    const QString cacheDir = test::scratchDirectory(QStringLiteral("spoiled-all-") + GetParam().name);
    WaveformAnalyzer analyzer(4096, cacheDir, GetParam().parallelism);
    int updates = 0;
    try {
        analyzer.runAnalysis(spoiledFrom(0), 1000, [&](const WaveformAnalysisUpdate&) { ++updates; });
        ADD_FAILURE() << "an analysis without one decoded frame succeeded";
    } catch (const AudioDocumentError& error) {
        EXPECT_EQ(error, AudioDocumentError(AudioDocumentError::Kind::unreadable));
    }
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(QDir(cacheDir).entryList(QDir::Files).isEmpty());
}

TEST_P(UndecodableAudio, aReadingThatEndsHalfWayReportsWhatItRead)
{
    const QString path = spoiledFrom(0.5);
    const Analysis run = analyse(path, 1000, GetParam().parallelism, QStringLiteral("spoiled-half-") + GetParam().name);
    ASSERT_TRUE(run.envelope);
    const WaveformEnvelope& envelope = *run.envelope;
    // Half of the bytes is only roughly half of the 20 seconds, hence the tolerance.
    EXPECT_NEAR(envelope.duration(), 10, 0.5);
    // The duration must come from the frames that were read, not from the length the file
    // declares.
    EXPECT_EQ(envelope.duration(), static_cast<double>(envelope.sourceFrameCount()) / 44100);
    // The bucket still follows from the declared length, but the number of samples from the frames
    // read: with 882000 frames declared the bucket is 882, and 441000 frames read would fill 500
    // samples.
    const std::int64_t bucket = (audio::AudioFileReader(path).length() + 999) / 1000;
    EXPECT_EQ(static_cast<std::int64_t>(envelope.samples().size()), (envelope.sourceFrameCount() + bucket - 1) / bucket);
    EXPECT_EQ(run.updates.back().update.envelope(), envelope);
}

INSTANTIATE_TEST_SUITE_P(Policies, UndecodableAudio,
                         testing::Values(PolicyRow {"inOrder", WaveformParallelism::sequential()},
                                         PolicyRow {"sideBySide", kSideBySide}),
                         [](const testing::TestParamInfo<PolicyRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace belvane
