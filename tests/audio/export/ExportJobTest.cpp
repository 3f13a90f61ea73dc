#include "BelvaneAudio/export/ExportJob.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/ExportError.h"

#include "tests/support/AudioFixtures.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/RowNames.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace belvane::audio {
namespace {

using test::AudioFixtureSpec;
using test::FixtureContainer;
using test::FixtureSignal;

class ExportJobTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = test::scratchDirectory(QStringLiteral("export-job"));
        m_exports = m_folder + QStringLiteral("/Exports");
        // The subfolder lies inside the destination folder, so "Exports" is the one entry expected
        // there when nothing was exported.
        QDir().mkpath(m_exports);
    }

    QString temporaryPath() const
    {
        // A new UUID for each call keeps two runs in one test from sharing a temporary file.
        return m_exports + QStringLiteral("/export-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
               + QStringLiteral(".m4a");
    }

    // The standard configuration, of the file type the destination's name asks for.
    ExportJob job(const QString& source, const QString& destinationName, double start = 1.0, double end = 11.0) const
    {
        ExportConfiguration configuration = ExportConfiguration::standard();
        if (destinationName.section(QLatin1Char('.'), -1).toLower() == QStringLiteral("m4a"))
            configuration.fileType = ExportFileType::garageBand;
        return ExportJob{source, m_folder + QLatin1Char('/') + destinationName, TimeSelection::unchecked(start, end, end),
                         configuration};
    }

    ExportVerification run(const ExportJob& j, std::stop_token stop = {}) const
    {
        // Throws for a bad request before a temporary path is even made.
        checkExportJob(j);
        return runExportJob(j, temporaryPath(), stop);
    }

    // Hidden entries count too, so a leftover under a dotted name would be noticed.
    bool exportsEmpty() const { return QDir(m_exports).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty(); }

    // The destination folder holds nothing but what the test put there.
    QStringList folderEntries() const
    {
        // QDir::System adds broken symbolic links and special files, which QDir would otherwise
        // leave out.
        return QDir(m_folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    QString m_folder;
    QString m_exports;
};

// Looks at the file from outside, without relying on what the job says about itself.
void expectProbedAsRingtone(const QString& path, double length)
{
    const QJsonObject probed = test::probe(path);
    const QJsonObject stream = probed.value(QStringLiteral("stream")).toObject();
    const QJsonObject format = probed.value(QStringLiteral("format")).toObject();
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(stream.value(QStringLiteral("profile")).toString(), QStringLiteral("LC"));
    EXPECT_EQ(stream.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("44100"));
    EXPECT_EQ(stream.value(QStringLiteral("channels")).toInt(), 2);
    EXPECT_NEAR(stream.value(QStringLiteral("duration")).toString().toDouble(), length, 0.12);
    // 12800 is five percent of 256000, the same margin the verification gets at its upper end.
    EXPECT_NEAR(stream.value(QStringLiteral("bit_rate")).toString().toDouble(), 256000, 12800);
    // A brand has four characters, so "M4A" is filled up with a space.
    EXPECT_EQ(format.value(QStringLiteral("tags")).toObject().value(QStringLiteral("major_brand")).toString(),
              QStringLiteral("M4A "));
}

struct SourceCase {
    std::string name;
    AudioFixtureSpec spec;
};

using test::PrintTo;

// Takes the parameter through WithParamInterface because ExportJobTest already derives from
// testing::Test; TestWithParam would bring in a second one.
class ExportJobSourceTest : public ExportJobTest, public testing::WithParamInterface<SourceCase> {};

TEST_P(ExportJobSourceTest, ExportsAVerifiedRingtone)
{
    const QString source = test::audioFixture(GetParam().spec);
    ASSERT_FALSE(source.isEmpty());
    const ExportVerification verification = run(job(source, QStringLiteral("ton.m4r")));
    EXPECT_EQ(verification.url, QUrl::fromLocalFile(m_folder + QStringLiteral("/ton.m4r")));
    // Ten seconds to the microsecond: the encoder's padding must not show in the duration.
    EXPECT_NEAR(verification.duration, 10.0, 1e-6);
    EXPECT_EQ(verification.formatDescription, QStringLiteral("AAC-LC / MPEG-4"));
    EXPECT_EQ(verification.sampleRate, 44100);
    EXPECT_EQ(verification.channelCount, 2);
    // Never below the target; above it only where the encoder itself codes more.
    EXPECT_GE(verification.bitRate, 255900);
    EXPECT_LE(verification.bitRate, 256000 + 12800);
    EXPECT_EQ(verification.fileSize, QFile(m_folder + QStringLiteral("/ton.m4r")).size());
    EXPECT_TRUE(verification.isPlayable);
    expectProbedAsRingtone(m_folder + QStringLiteral("/ton.m4r"), 10.0);
    EXPECT_TRUE(exportsEmpty());
}

AudioFixtureSpec spec(FixtureSignal signal, FixtureContainer container, int rate = 44100, int channels = 2)
{
    AudioFixtureSpec s;
    s.signal = signal;
    s.container = container;
    s.sampleRate = rate;
    s.channels = channels;
    s.seconds = 12.0;
    return s;
}

// Covers compressed and uncompressed sources, silence that reaches the bit rate only through
// padding, a rate of 48000 that has to be converted, and mono that has to become stereo.
INSTANTIATE_TEST_SUITE_P(Sources, ExportJobSourceTest,
    testing::Values(
        SourceCase{"Mp3Sine", spec(FixtureSignal::sine, FixtureContainer::mp3)},
        SourceCase{"M4aNoise", spec(FixtureSignal::noise, FixtureContainer::m4a)},
        SourceCase{"WaveSilence", spec(FixtureSignal::silence, FixtureContainer::wav)},
        SourceCase{"AiffSine48k", spec(FixtureSignal::sine, FixtureContainer::aiff, 48000)},
        SourceCase{"CafMonoNoise", spec(FixtureSignal::noise, FixtureContainer::cafFloat, 44100, 1)}),
    [](const testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

TEST_F(ExportJobTest, ThirtySecondsLastExactlyThirtySecondsAndBothFileTypesAreTheSameBytes)
{
    AudioFixtureSpec long40 = spec(FixtureSignal::noise, FixtureContainer::wav);
    // The selection of 5 to 35 s has to lie inside the source.
    long40.seconds = 40.0;
    const QString source = test::audioFixture(long40);
    const ExportVerification ringtone = run(job(source, QStringLiteral("ton.m4r"), 5.0, 35.0));
    // 30 s are 1323000 frames, which is not a multiple of the 1024 frames in an AAC packet. The
    // exact duration shows that the surplus of the last packet is not counted.
    EXPECT_DOUBLE_EQ(ringtone.duration, 30.0);
    run(job(source, QStringLiteral("ton.m4a"), 5.0, 35.0));
    QFile a(m_folder + QStringLiteral("/ton.m4r"));
    QFile b(m_folder + QStringLiteral("/ton.m4a"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // The bytes depend on neither the file name nor its extension, and nothing that varies from
    // run to run may get in.
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST_F(ExportJobTest, SpreadsMonoToBothChannelsAtUnchangedLevelAndFadesInFromSilence)
{
    AudioFixtureSpec mono = spec(FixtureSignal::sine, FixtureContainer::wavFloat, 44100, 1);
    mono.amplitude = 0.25;
    ExportJob j = job(test::audioFixture(mono), QStringLiteral("mono.m4r"), 1.0, 4.0);
    j.configuration.fadeInDuration = 1.0;
    run(j);
    const QByteArray decoded = test::decodeWithFfmpeg(m_folder + QStringLiteral("/mono.m4r"));
    const auto* samples = reinterpret_cast<const float*>(decoded.constData());
    const auto frames = decoded.size() / static_cast<int>(2 * sizeof(float));
    ASSERT_GT(frames, 44100 * 2);
    float early = 0;
    for (int i = 0; i < 441; ++i)
        early = std::max(early, std::abs(samples[2 * i]));
    float left = 0;
    float right = 0;
    for (int i = 44100 * 2; i < 44100 * 2 + 4410; ++i) {
        left = std::max(left, std::abs(samples[2 * i]));
        right = std::max(right, std::abs(samples[2 * i + 1]));
    }
    EXPECT_LT(early, 0.01F);
    EXPECT_NEAR(left, 0.25F, 0.01F);
    EXPECT_NEAR(right, 0.25F, 0.01F);
}

// Cuts whose content the encoder codes far from the target on its own: long
// fades, the shortest selections, quiet and silent sources. Each comes out at
// the required rate wherever it starts in the source.
struct ShapeCase {
    std::string name;
    AudioFixtureSpec spec;
    double length;
    double fadeIn;
    double fadeOut;
    // A source the descriptions cannot express, made from this lavfi source.
    QString lavfi = {};
};

class ExportJobShapeTest : public ExportJobTest, public testing::WithParamInterface<ShapeCase> {};

TEST_P(ExportJobShapeTest, HoldsTheBitRateAtEveryPosition)
{
    const ShapeCase& row = GetParam();
    const QString source = row.lavfi.isEmpty()
        ? test::audioFixture(row.spec)
        : test::lavfiFixture(QString::fromStdString(row.name) + QStringLiteral(".wav"), row.lavfi);
    for (double start = 0; start + row.length <= row.spec.seconds; start += (row.spec.seconds - row.length) / 10) {
        SCOPED_TRACE(start);
        ExportJob j = job(source, QStringLiteral("ton.m4r"), start, start + row.length);
        j.configuration.fadeInDuration = row.fadeIn;
        j.configuration.fadeOutDuration = row.fadeOut;
        try {
            const ExportVerification verification = run(j);
            EXPECT_GE(verification.bitRate, 255900);
            EXPECT_LE(verification.bitRate, 256100);
        } catch (const ExportError& error) {
            ADD_FAILURE() << error.description().toStdString();
        }
    }
}

AudioFixtureSpec longSpec(FixtureSignal signal, FixtureContainer container, double amplitude = 0.5)
{
    AudioFixtureSpec s = spec(signal, container);
    s.seconds = 45.0;
    s.amplitude = amplitude;
    return s;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ExportJobShapeTest,
    testing::Values(
        ShapeCase{"WavNoiseLongFadeIn", longSpec(FixtureSignal::noise, FixtureContainer::wav), 3.0, 1.5, 0.02},
        ShapeCase{"WavSineLongFadeIn", longSpec(FixtureSignal::sine, FixtureContainer::wav), 3.0, 1.5, 0.02},
        ShapeCase{"WavNoiseWholeFadeIn", longSpec(FixtureSignal::noise, FixtureContainer::wav), 1.0, 1.0, 0},
        ShapeCase{"Mp3NoiseLongFadeIn", longSpec(FixtureSignal::noise, FixtureContainer::mp3), 3.0, 1.5, 0.02},
        ShapeCase{"WavNoiseLongFadeOut", longSpec(FixtureSignal::noise, FixtureContainer::wav), 30.0, 0.02, 10.0},
        ShapeCase{"WavNoiseBothLongFades", longSpec(FixtureSignal::noise, FixtureContainer::wav), 6.0, 3.0, 3.0},
        ShapeCase{"WavNoiseShortest", longSpec(FixtureSignal::noise, FixtureContainer::wav), 1.0, 0.02, 0.02},
        ShapeCase{"WavQuietNoise", longSpec(FixtureSignal::noise, FixtureContainer::wav, 0.001), 3.0, 1.5, 0.02},
        ShapeCase{"WavSilenceShortest", longSpec(FixtureSignal::silence, FixtureContainer::wav), 1.0, 0.5, 0.5},
        // Tones the encoder codes below the rate on average but in frames far
        // above it: fill paid out early could not be taken back.
        ShapeCase{"WavGlidingChordLongFadeIn", longSpec(FixtureSignal::sine, FixtureContainer::wav), 3.0, 1.5, 0.02,
                  QStringLiteral("aevalsrc=0.3*sin(2*PI*(200+50*t)*t)+0.2*sin(2*PI*3000*t)|0.3*sin(2*PI*330*t):"
                                 "s=44100:d=45")}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// Bad requests: each ends with its own error, and neither a temporary file nor
// anything at the destination is left.
struct BadCase {
    std::string name;
    double start;
    double end;
    QString destination;
    ExportFileType fileType;
    ExportError error;
};

class ExportJobRefusalTest : public ExportJobTest, public testing::WithParamInterface<BadCase> {};

TEST_P(ExportJobRefusalTest, RefusesBeforeTouchingAnyFile)
{
    const BadCase& c = GetParam();
    ExportJob j = job(test::audioFixture(spec(FixtureSignal::sine, FixtureContainer::wav)), c.destination, c.start, c.end);
    j.configuration.fileType = c.fileType;
    try {
        run(j);
        FAIL() << "exported";
    } catch (const ExportError& error) {
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(error.description().isEmpty());
    }
    EXPECT_TRUE(exportsEmpty());
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Exports")});
}

INSTANTIATE_TEST_SUITE_P(Requests, ExportJobRefusalTest,
    testing::Values(
        BadCase{"ThirtyPointZeroZeroOneSeconds", 0, 30.00001, QStringLiteral("a.m4r"), ExportFileType::ringtone, ExportError(ExportError::Kind::selectionTooLong)},
        BadCase{"NotANumber", 0, std::nan(""), QStringLiteral("a.m4r"), ExportFileType::ringtone, ExportError(ExportError::Kind::selectionTooLong)},
        BadCase{"JustUnderASecond", 2, 2.999999, QStringLiteral("a.m4r"), ExportFileType::ringtone, ExportError(ExportError::Kind::selectionInvalid)},
        BadCase{"GarageBandNameForARingtone", 0, 5, QStringLiteral("a.m4a"), ExportFileType::ringtone, ExportError(ExportError::Kind::destinationExtensionMismatch)},
        BadCase{"NoExtension", 0, 5, QStringLiteral("a"), ExportFileType::ringtone, ExportError(ExportError::Kind::destinationExtensionMismatch)}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST_F(ExportJobTest, AcceptsTheLengthEdgesAndACapitalExtension)
{
    const QString source = test::audioFixture(spec(FixtureSignal::sine, FixtureContainer::wav));
    EXPECT_NO_THROW(checkExportJob(job(source, QStringLiteral("a.m4r"), 0, 0.999999)));
    ExportJob capital = job(source, QStringLiteral("A.M4R"), 0, 5);
    capital.configuration.fileType = ExportFileType::ringtone;
    EXPECT_NO_THROW(checkExportJob(capital));
    EXPECT_NO_THROW(checkExportJob(job(source, QStringLiteral("a.m4r"), 0, 30.000001)));
}

TEST_F(ExportJobTest, NeverOverwritesItsSourceWhateverTheName)
{
    const QString original = test::audioFixture(spec(FixtureSignal::sine, FixtureContainer::m4a));
    const QString source = m_folder + QStringLiteral("/song.m4a");
    ASSERT_TRUE(QFile::copy(original, source));
    const QByteArray before = [&] { QFile f(source); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QDir().mkpath(m_folder + QStringLiteral("/real"));
    ASSERT_EQ(::symlink(m_folder.toUtf8().constData(), (m_folder + QStringLiteral("/real/linked")).toUtf8().constData()), 0);
    ASSERT_EQ(::link(source.toUtf8().constData(), (m_folder + QStringLiteral("/hard.m4a")).toUtf8().constData()), 0);
    for (const QString& name : {QStringLiteral("song.m4a"), QStringLiteral("./real/../song.m4a"),
                                QStringLiteral("real/linked/song.m4a"), QStringLiteral("hard.m4a")}) {
        ExportJob j = job(source, name, 0, 5);
        j.configuration.fileType = ExportFileType::garageBand;
        try {
            run(j);
            ADD_FAILURE() << "exported over " << name.toStdString();
        } catch (const ExportError& error) {
            EXPECT_EQ(error, ExportError(ExportError::Kind::atomicMoveFailed)) << name.toStdString();
        }
    }
    QFile after(source);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_TRUE(exportsEmpty());
}

// The link must be refused, not followed and not replaced by the export.
TEST_F(ExportJobTest, RefusesASymbolicLinkAtTheDestinationAndLeavesItsTarget)
{
    const QString target = m_folder + QStringLiteral("/target.txt");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    ASSERT_EQ(::symlink(target.toUtf8().constData(), (m_folder + QStringLiteral("/link.m4r")).toUtf8().constData()), 0);
    try {
        run(job(test::audioFixture(spec(FixtureSignal::sine, FixtureContainer::wav)), QStringLiteral("link.m4r")));
        FAIL() << "exported";
    } catch (const ExportError& error) {
        EXPECT_EQ(error, ExportError(ExportError::Kind::symbolicLinkDestination));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file behind the link still has its content, so nothing was written through it.
    EXPECT_EQ(file.readAll(), QByteArray("keep"));
    EXPECT_TRUE(exportsEmpty());
}

TEST_F(ExportJobTest, ReplacesAnExistingDestinationAsAWhole)
{
    QFile old(m_folder + QStringLiteral("/ton.m4r"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Much larger than the export: 10 s at 256000 bit/s are about 320000 bytes. Writing over the
    // old file without shortening it would leave 4 MiB and fail the size checks.
    old.write(QByteArray(4 * 1024 * 1024, 'x'));
    old.close();
    const ExportVerification verification =
        run(job(test::audioFixture(spec(FixtureSignal::sine, FixtureContainer::wav)), QStringLiteral("ton.m4r")));
    EXPECT_EQ(QFile(m_folder + QStringLiteral("/ton.m4r")).size(), verification.fileSize);
    EXPECT_LT(verification.fileSize, 1024 * 1024);
    // No backup or temporary file stays beside the new one.
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("Exports"), QStringLiteral("ton.m4r")}));
}

TEST_F(ExportJobTest, FailsToPlaceIntoAFolderItCannotWrite)
{
    const QString source = test::audioFixture(spec(FixtureSignal::sine, FixtureContainer::wav));
    ExportJob missing = job(source, QStringLiteral("absent/ton.m4r"));
    EXPECT_THROW(run(missing), ExportError);
    const QString locked = m_folder + QStringLiteral("/locked");
    QDir().mkpath(locked);
    const std::string handed = test::handToOrdinaryUser(m_folder);
    if (!handed.empty())
        GTEST_SKIP() << handed;
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const test::OrdinaryUserRun placed = test::runAsOrdinaryUser([&]() -> std::string {
        try {
            run(job(source, QStringLiteral("locked/ton.m4r")));
            return "exported";
        } catch (const ExportError& error) {
            return error == ExportError(ExportError::Kind::atomicMoveFailed) ? std::string() : "another export error";
        }
    });
    if (!placed.cannotRun.empty())
        GTEST_SKIP() << placed.cannotRun;
    EXPECT_EQ(placed.failure, "");
    EXPECT_TRUE(QDir(locked).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(exportsEmpty());
}

TEST_F(ExportJobTest, RefusesASourceCutShortInsideTheSelection)
{
    AudioFixtureSpec s = spec(FixtureSignal::sine, FixtureContainer::mp3);
    s.seconds = 20;
    // With half of the 20 s left, the sound ends near 10 s, in the middle of the selection of 5 to
    // 15 s.
    const QString source = test::truncatedAudioFixture(s, 0.5);
    try {
        run(job(source, QStringLiteral("ton.m4r"), 5.0, 15.0));
        FAIL() << "exported";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.kind(), ExportError::Kind::verificationFailed) << error.description().toStdString();
        // Only the start is compared. "Dauer" shows that the duration check refused the export, so
        // a shortened ringtone is not passed off as a whole one.
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Der Export konnte nicht bestätigt werden: Dauer")));
    }
    EXPECT_TRUE(exportsEmpty());
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Exports")});
}

TEST_F(ExportJobTest, RefusesAProtectedSourceAndASourceWithoutAudio)
{
    try {
        run(job(test::encryptedAacFixture(), QStringLiteral("ton.m4r"), 0, 1.5));
        // Lets the test go on to the source without audio.
        ADD_FAILURE() << "exported";
    } catch (const ExportError& error) {
        EXPECT_EQ(error, ExportError(ExportError::Kind::protectedSource));
    }
    try {
        run(job(test::videoOnlyFixture(), QStringLiteral("ton.m4r"), 0, 1.5));
        FAIL() << "exported";
    } catch (const ExportError& error) {
        // A file without an audio stream offers nothing to select and is reported like a selection
        // that is invalid.
        EXPECT_EQ(error, ExportError(ExportError::Kind::selectionInvalid));
    }
    EXPECT_TRUE(exportsEmpty());
}

TEST_F(ExportJobTest, CancelledHalfwayLeavesNothingBehind)
{
    AudioFixtureSpec s = spec(FixtureSignal::noise, FixtureContainer::wav);
    s.seconds = 40;
    // A selection of 30 s keeps the export busy long enough for the stop to arrive while it runs.
    const ExportJob j = job(test::audioFixture(s), QStringLiteral("ton.m4r"), 5.0, 35.0);
    std::stop_source stop;
    // Stop as soon as the encoder has created its temporary file.
    std::jthread canceller([this, &stop] {
        // Bounded: after 5000 rounds of at least 0.2 ms, about a second, the stop is requested
        // even if no temporary file was seen.
        for (int i = 0; i < 5000 && exportsEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        stop.request_stop();
    });
    // The stop has to come out as `Cancelled`, not as an ExportError.
    EXPECT_THROW(run(j, stop.get_token()), Cancelled);
    // Ends the polling of the folder before the test looks into it.
    canceller.join();
    EXPECT_TRUE(exportsEmpty());
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Exports")});
}

} // namespace
} // namespace belvane::audio
