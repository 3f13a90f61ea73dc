/*
 * Runs AudioFileImporter on generated audio files and on damaged ones, and pins down how an
 * accepted file is described and which error a refused one gives. Fixture helpers write an input
 * to disk and return its path, which goes either to the static inspectFile or, through runTask, to
 * the asynchronous inspect. Refusals come in two types: AudioDocumentError for names or content
 * the importer turns down, and PlatformError where the system reports a failure such as a missing
 * file. A requested stop gives Cancelled instead of either. Two tables hold many of the cases, so
 * a new format or refusal can often be added as a row.
 */
#include "BelvaneAudio/media/AudioFileImporter.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneCore/domain/AudioDocumentError.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <functional>

#include <unistd.h>

namespace belvane {
namespace {

using test::AudioFixtureSpec;
using test::FixtureContainer;

// A copy of a fixture under another name, in a folder of the test's own.
QString copyAs(const QString& source, const QString& dir, const QString& name)
{
    const QString target = dir + QLatin1Char('/') + name;
    // QFile::copy does not overwrite an existing target, so a copy left by an earlier run has to
    // go first. If there is none, remove returns false, which is ignored.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target));
    return target;
}

// One accepted input. The frame count is exact, and the expected duration is worked out from it,
// so it suits containers that keep the length to the frame; m4a has a test of its own with a
// tolerance.
struct AcceptRow {
    const char* name;
    FixtureContainer container;
    int sampleRate;
    int channels;
    std::int64_t frames;
};

// Adds nothing to the gtest base class; it ties the TEST_P body to the table of rows instantiated
// below.
class ImporterAccepts : public testing::TestWithParam<AcceptRow> {};

TEST_P(ImporterAccepts, describesTheFile)
{
    const AcceptRow row = GetParam();
    AudioFixtureSpec spec;
    spec.container = row.container;
    spec.sampleRate = row.sampleRate;
    spec.channels = row.channels;
    spec.frames = row.frames;
    const QString path = test::audioFixture(spec);
    // Taken before the import, so that it is a lower bound for createdAt.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const AudioDocument document = AudioFileImporter::inspectFile(path);
    EXPECT_FALSE(document.id().isNull());
    EXPECT_EQ(document.url(), QUrl::fromLocalFile(path));
    EXPECT_EQ(document.displayName(), QFileInfo(path).completeBaseName());
    // Compared exactly, which works because both sides should be the same division in double:
    // 132307 frames at 44100 Hz give about 3.00016 s. A duration rounded to milliseconds would
    // fail.
    EXPECT_EQ(document.duration(), static_cast<double>(row.frames) / row.sampleRate);
    EXPECT_EQ(document.sampleRate(), row.sampleRate);
    EXPECT_EQ(document.channelCount(), row.channels);
    EXPECT_FALSE(document.isTemporaryRecording());
    // The second of slack lets a time stamp cut to whole seconds pass: with before at
    // 12:00:05.700, a createdAt of 12:00:05.000 is still later than the limit of 12:00:04.700.
    EXPECT_GE(document.createdAt(), before.addSecs(-1));
}

// The uneven ends (+7, +1, +5) keep those lengths from being whole seconds, so a duration rounded
// to seconds shows. The one-second row is accepted, while the refusal table turns down half a
// second. Row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImporterAccepts,
    testing::Values(AcceptRow {"wav", FixtureContainer::wav, 44100, 2, 44100 * 3 + 7},
                    AcceptRow {"wavExactlyOneSecond", FixtureContainer::wav, 8000, 1, 8000},
                    AcceptRow {"mp3", FixtureContainer::mp3, 44100, 2, 44100 * 3},
                    AcceptRow {"aiff", FixtureContainer::aiff, 22050, 1, 22050 * 2 + 1},
                    AcceptRow {"aifc", FixtureContainer::aifc, 96000, 2, 96000 * 2},
                    AcceptRow {"caf", FixtureContainer::cafFloat, 48000, 2, 48000 * 2 + 5}),
    [](const testing::TestParamInfo<AcceptRow>& info) { return std::string(info.param.name); });

TEST(AudioFileImporter, m4aIsAcceptedWithTheContainerLength)
{
    AudioFixtureSpec spec;
    spec.container = FixtureContainer::m4a;
    spec.seconds = 3;
    const AudioDocument document = AudioFileImporter::inspectFile(test::audioFixture(spec));
    // The tolerance is one AAC frame of 1024 samples, about 0.023 s at 44100 Hz, because the
    // encoder works in whole frames.
    EXPECT_NEAR(document.duration(), 3.0, 1024.0 / 44100);
    EXPECT_EQ(document.sampleRate(), 44100);
}

TEST(AudioFileImporter, capitalExtensionAndTwoDots)
{
    const QString dir = test::scratchDirectory(QStringLiteral("importer-names"));
    // Covers two rules at once: the extension check ignores case, and only the last suffix is cut
    // from the display name, so "Mein.Lied.WAV" becomes "Mein.Lied" and not "Mein".
    const QString path = copyAs(test::audioFixture({}), dir, QStringLiteral("Mein.Lied.WAV"));
    const AudioDocument document = AudioFileImporter::inspectFile(path);
    EXPECT_EQ(document.displayName(), QStringLiteral("Mein.Lied"));
}

// One refused input. make prepares whatever the case needs, in dir or through a fixture helper,
// and returns the path to inspect; expected is compared as a whole error, so it includes the
// format named in unsupportedFormat.
struct RefusalRow {
    const char* name;
    std::function<QString(const QString& dir)> make;
    AudioDocumentError expected;
};

TEST(AudioFileImporter, refusesBadInputWithItsGermanReason)
{
    using Kind = AudioDocumentError::Kind;
    const QString dir = test::scratchDirectory(QStringLiteral("importer-refusals"));
    AudioFixtureSpec shortSpec;
    shortSpec.seconds = 0.5;
    AudioFixtureSpec m4aSpec;
    m4aSpec.container = FixtureContainer::m4a;
    // The lambdas run later, in the loop, so a fixture is made under the trace of its own row. The
    // first three rows need no file at all: the extension is judged before the disk is touched,
    // otherwise missing.OGG would end as a missing file. It is expected back in lower case, as
    // "ogg".
    const RefusalRow rows[] = {
        {"unsupported extension, file never touched", [](const QString& d) { return d + "/missing.OGG"; },
         AudioDocumentError::unsupportedFormat(QStringLiteral("ogg"))},
        {"no extension", [](const QString& d) { return d + "/README"; }, AudioDocumentError::unsupportedFormat(QString())},
        {"empty path", [](const QString&) { return QString(); }, AudioDocumentError::unsupportedFormat(QString())},
        {"relative path to a good file",
         [](const QString&) { return QDir::current().relativeFilePath(test::audioFixture({})); },
         AudioDocumentError(Kind::unreadable)},
        {"symbolic link to a good file",
         [](const QString& d) {
             // The link leads to a file that is accepted under its own path, so the refusal can
             // come only from the link itself.
             QFile::link(test::audioFixture({}), d + "/link.wav");
             return d + "/link.wav";
         },
         AudioDocumentError(Kind::symbolicLinkRejected)},
        {"folder with an audio name",
         [](const QString& d) {
             // A folder passes the extension check, so it has to be caught by a later look at what
             // the path really is.
             QDir().mkpath(d + "/folder.mp3");
             return d + "/folder.mp3";
         },
         AudioDocumentError(Kind::unreadable)},
        {"text behind an audio name",
         [](const QString&) { return test::textFixture(QStringLiteral("letter.m4a"), "Lieber Leser,\n"); },
         AudioDocumentError(Kind::unreadable)},
        {"ffconcat list named mp3",
         [](const QString&) {
             // FFmpeg can recognise a format by content, and this list points to a good file. Were
             // the concat demuxer allowed, the import would succeed and pull in a second file.
             return test::textFixture(QStringLiteral("list.mp3"),
                                      "ffconcat version 1.0\nfile '" + test::audioFixture({}).toUtf8() + "'\n");
         },
         AudioDocumentError(Kind::unreadable)},
        {"half a second", [shortSpec](const QString&) { return test::audioFixture(shortSpec); },
         AudioDocumentError(Kind::invalidDuration)},
        {"protected AAC", [](const QString&) { return test::encryptedAacFixture(); },
         AudioDocumentError(Kind::protectedContent)},
        {"no audio track", [](const QString&) { return test::videoOnlyFixture(); },
         AudioDocumentError(Kind::unreadable)},
        {"m4a cut before its index", [m4aSpec](const QString&) { return test::truncatedAudioFixture(m4aSpec, 0.6); },
         AudioDocumentError(Kind::unreadable)},
        {"empty file", [](const QString&) { return test::textFixture(QStringLiteral("empty.caf"), QByteArray()); },
         AudioDocumentError(Kind::unreadable)},
        {"aiff claiming 2^31 frames",
         [](const QString&) { return test::oversizedFrameCountFixture(FixtureContainer::aiff); },
         AudioDocumentError(Kind::unreadable)},
        {"aifc claiming 2^31 frames",
         [](const QString&) { return test::oversizedFrameCountFixture(FixtureContainer::aifc); },
         AudioDocumentError(Kind::unreadable)},
        {"alac with a broken edit list", [](const QString&) { return test::brokenEditListAlacFixture(); },
         AudioDocumentError(Kind::unreadable)},
    };
    for (const RefusalRow& row : rows) {
        // Names the row in a failure message, since the whole table runs inside one test.
        SCOPED_TRACE(row.name);
        const QString path = row.make(dir);
        try {
            AudioFileImporter::inspectFile(path);
            // ADD_FAILURE records the failure and goes on, so the remaining rows are still
            // checked; FAIL would return from the test here. An exception of another type is not
            // caught and ends the whole loop.
            ADD_FAILURE() << "accepted " << path.toStdString();
        } catch (const AudioDocumentError& error) {
            EXPECT_EQ(error, row.expected) << error.description().toStdString();
        }
    }
}

TEST(AudioFileImporter, missingFileReportsTheSystemErrorInGerman)
{
    try {
        // The extension is a supported one, so the import gets as far as the file system, and
        // ENOENT arrives as a PlatformError rather than an AudioDocumentError.
        AudioFileImporter::inspectFile(test::fixtureDirectory() + "/nowhere/gone.mp3");
        FAIL() << "accepted a missing file";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_EQ(error.description(), QStringLiteral("Die Datei oder der Ordner wurde nicht gefunden."));
    }
}

TEST(AudioFileImporter, fileWithoutReadPermissionIsUnreadable)
{
    std::string whyNot;
    // An empty path means the file could not be set up here; whyNot then holds the reason for the
    // skip.
    const QString path = test::unreadableAudioFile(QStringLiteral("importer-permission"), whyNot);
    if (path.isEmpty())
        GTEST_SKIP() << whyNot;
    // Root may read a file whatever its mode bits say, so the import has to run as an ordinary
    // user. The callback reports by text: an empty string is a pass, anything else is the failure
    // message.
    const test::OrdinaryUserRun run = test::runAsOrdinaryUser([&path]() -> std::string {
        try {
            AudioFileImporter::inspectFile(path);
            return "accepted a file it cannot read";
        } catch (const AudioDocumentError&) {
            return {};
        }
    });
    if (!run.cannotRun.empty())
        GTEST_SKIP() << run.cannotRun;
    EXPECT_EQ(run.failure, "");
}

TEST(AudioFileImporter, inspectRunsOnTheWorkerAndRethrowsTypedErrors)
{
    AudioFileImporter importer;
    const QString good = test::audioFixture({});
    // runTask hands back the task's result or lets its exception through, so the calls below can
    // be tested with an ordinary try and catch.
    const AudioDocument document = test::runTask(importer.inspect(good, {}));
    EXPECT_EQ(document.url(), QUrl::fromLocalFile(good));
    EXPECT_EQ(document.duration(), 2.0);

    try {
        // Nothing has to exist at this path, as the extension is refused first. The message names
        // it in lower case.
        test::runTask(importer.inspect(QStringLiteral("/music/Lied.FLAC"), {}));
        FAIL() << "accepted a FLAC file";
    } catch (const AudioDocumentError& error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("Das Format .flac wird nicht unterstützt. Verwende MP3, M4A, WAV, AIFF oder CAF."));
    }
    try {
        test::runTask(importer.inspect(test::fixtureDirectory() + "/nowhere/gone.mp3", {}));
        FAIL() << "accepted a missing file";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST(AudioFileImporter, aStoppedInspectionEndsWithCancelled)
{
    AudioFileImporter importer;
    std::stop_source stop;
    // Stopped before either call starts, so the result does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(test::runTask(importer.inspect(test::audioFixture({}), stop.get_token())),
                 Cancelled);
    // A stop during the reads ends them as a cancellation, not as an unreadable file.
    EXPECT_THROW(AudioFileImporter::inspectFile(test::audioFixture({}), stop.get_token()), Cancelled);
}

} // namespace
} // namespace belvane
