// The recovery store's takes: capture files that a crash left unfinished,
// found without being changed, finished so that they read like a stopped
// recording, or removed.
#include "BelvaneAudio/capture/CafFileWriter.h"
#include "BelvaneAudio/capture/UnfinishedCaf.h"
#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/storage/AppDirectoryError.h"
#include "BelvaneAudio/storage/ProjectRecoveryStore.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace belvane {
namespace {

using audio::CafFileWriter;
using test::runTask;

// Pads the number with zeros to the last twelve digits of a UUID: "input" and 2 give
// input-6A1F0C2E-93D4-4B8A-8E21-000000000002.caf. The search and the finish and remove calls
// accept only names of this kind.
QString uuidName(const char* prefix, int number)
{
    return QStringLiteral("%1-6A1F0C2E-93D4-4B8A-8E21-%2.caf").arg(QLatin1String(prefix)).arg(number, 12, 10, QLatin1Char('0'));
}

// Puts unfinished, finished and plain text files into the recordings folder, then lets a store
// over the same folders search, finish or remove them.
class RecoveredTakesTest : public testing::Test {
protected:
    QString recording(const QString& name) const { return m_directories.recordings() + QLatin1Char('/') + name; }

    // A capture file as a killed process leaves it: the writer never closed
    // it, and a partial frame may trail the whole ones.
    void writeUnfinished(const QString& name, double seconds, int channels = 2, const QByteArray& trailing = {})
    {
        // The writer works outside the recordings folder, so that only the copy is there for the
        // store to find.
        const QString scratch = m_base + QStringLiteral("/writing-") + name;
        {
            CafFileWriter writer(scratch, 48000, channels);
            // Seconds become frames at 48000 per second: 1.5 seconds of stereo are 72000 frames
            // and 144000 samples.
            const auto frames = static_cast<std::int64_t>(seconds * 48000);
            std::vector<float> samples(static_cast<std::size_t>(frames * channels));
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<float>(i % 97) / 97.0F - 0.5F;
            writer.writeInterleaved(samples.data(), frames);
            // The copy has to be made while the writer is still open. Once it leaves this scope,
            // the file may be completed and would no longer look like one left by a crash.
            ASSERT_TRUE(QFile::copy(scratch, recording(name)));
        }
        QFile file(recording(name));
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Fewer bytes than one frame stand for a write cut short; by default nothing is added.
        file.write(trailing);
    }
    void writeFinished(const QString& name, double seconds)
    {
        CafFileWriter writer(recording(name), 48000, 1);
        std::vector<float> samples(static_cast<std::size_t>(seconds * 48000), 0.25F);
        writer.writeInterleaved(samples.data(), static_cast<std::int64_t>(samples.size()));
        // Closing is what makes this file a finished one, which the search must pass over.
        writer.close();
    }
    void writeText(const QString& name, const QByteArray& text)
    {
        QFile file(recording(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QStringList names(const std::vector<RecoveredTake>& takes) const
    {
        QStringList out;
        // Keeps the order of the takes, so that comparing the names also checks how they were
        // sorted.
        for (const RecoveredTake& take : takes)
            out << take.fileName;
        return out;
    }

    QString m_base = test::scratchDirectory(QStringLiteral("recovered-takes"));
    AppDirectories m_directories{m_base + QStringLiteral("/Belvane")};
    ProjectRecoveryStore m_store{m_directories};
};

TEST_F(RecoveredTakesTest, FindsOnlyUnfinishedCaptureFilesOfAtLeastOneSecondNewestFirst)
{
    // A second early, so that a start time rounded down to the whole second still passes the check
    // below.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    writeUnfinished(uuidName("system", 1), 1.5);
    // Sets the two takes apart in time, so that newest first has one clear answer: input 2 before
    // system 1.
    QThread::msleep(20);
    // Three bytes are less than one mono frame of four, so the duration must stay at exactly 2.0
    // seconds.
    writeUnfinished(uuidName("input", 2), 2.0, 1, QByteArray("\x01\x02\x03", 3));
    // From here on each file fails one condition: 43200 frames are under a second, input 4 is on
    // the list of names to leave out, other-1.caf has no UUID, input 5 is finished, input 6 holds
    // no audio, and input 7 is a link, although its target is an unfinished capture.
    writeUnfinished(uuidName("input", 3), 0.9);
    writeUnfinished(uuidName("input", 4), 3.0);
    writeUnfinished(QStringLiteral("other-1.caf"), 3.0);
    writeFinished(uuidName("input", 5), 3.0);
    writeText(uuidName("input", 6), "not audio at all");
    const QString outside = m_base + QStringLiteral("/outside.caf");
    ASSERT_TRUE(QFile::copy(recording(uuidName("input", 4)), outside));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(recording(uuidName("input", 7))).constData()),
              0);
    const QStringList listed = QDir(m_directories.recordings()).entryList(QDir::Files | QDir::System);

    const std::vector<RecoveredTake> takes = runTask(m_store.findRecoveredTakes({uuidName("input", 4)}, {}));
    EXPECT_EQ(names(takes), (QStringList{uuidName("input", 2), uuidName("system", 1)}));
    EXPECT_EQ(QDir(m_directories.recordings()).entryList(QDir::Files | QDir::System), listed) << "finding changes nothing";
    // Must stop the test on a wrong count, because the lines below index both takes.
    ASSERT_EQ(takes.size(), 2U);
    EXPECT_DOUBLE_EQ(takes[0].duration, 2.0);
    EXPECT_DOUBLE_EQ(takes[1].duration, 1.5);
    // The displayed name follows from the prefix of the file name: "input" or "system".
    EXPECT_TRUE(takes[0].displayName.startsWith(QStringLiteral("Aufnahme ")));
    EXPECT_TRUE(takes[1].displayName.startsWith(QStringLiteral("Systemaudio ")));
    for (const RecoveredTake& take : takes) {
        EXPECT_GE(take.startedAt, before);
        EXPECT_LE(take.startedAt, QDateTime::currentDateTimeUtc());
    }
    EXPECT_GE(takes[0].startedAt, takes[1].startedAt);
}

TEST_F(RecoveredTakesTest, FinishedTakeReadsLikeAStoppedRecordingAndIsNoLongerFound)
{
    const QString name = uuidName("input", 1);
    // 1.25 seconds are 60000 frames. A stereo frame takes 8 bytes, so the 5 extra bytes are a
    // partial one.
    writeUnfinished(name, 1.25, 2, QByteArray("\x01\x02\x03\x04\x05", 5));
    ASSERT_TRUE(audio::unfinishedCafLayout(recording(name)));
    runTask(m_store.finishRecoveredTake(name));
    EXPECT_FALSE(audio::unfinishedCafLayout(recording(name)));
    const audio::AudioFileReader reader(recording(name), "caf");
    EXPECT_EQ(reader.length(), 60000);
    // 480068 bytes in all; with the partial frame still there it would be 480073.
    EXPECT_EQ(QFileInfo(recording(name)).size(), 68 + 60000 * 2 * 4) << "the partial frame is cut off";
    EXPECT_TRUE(runTask(m_store.findRecoveredTakes({}, {})).empty());
    // Finishing a file that is already finished must be accepted and leave its length alone.
    runTask(m_store.finishRecoveredTake(name));
    EXPECT_EQ(audio::AudioFileReader(recording(name), "caf").length(), 60000) << "finishing twice changes nothing";
}

TEST_F(RecoveredTakesTest, RemovesOnlyATakesFile)
{
    const QString name = uuidName("system", 1);
    writeUnfinished(name, 1.0);
    runTask(m_store.removeRecoveredTake(name));
    EXPECT_FALSE(QFile::exists(recording(name)));
    // Removing a take that is already gone is not an error.
    runTask(m_store.removeRecoveredTake(name));
    // A path out of the folder, a name without a UUID and an absolute path: both calls must refuse
    // them with an exception instead of treating them as missing files.
    for (const QString& bad : {QStringLiteral("../Recovery/current-project.json"), QStringLiteral("input-1.caf"),
                               QStringLiteral("/etc/passwd")}) {
        EXPECT_THROW(runTask(m_store.removeRecoveredTake(bad)), AppDirectoryError) << bad.toStdString();
        EXPECT_THROW(runTask(m_store.finishRecoveredTake(bad)), AppDirectoryError) << bad.toStdString();
    }
}

// The stray link stops the clean-up as before; the take it was told to keep
// is still there, and so is the link and what it points to.
TEST_F(RecoveredTakesTest, TakeSurvivesACleanUpThatAStrayLinkStops)
{
    const QString take = uuidName("input", 9);
    writeUnfinished(take, 2.0);
    const QString outside = m_base + QStringLiteral("/outside.caf");
    // The helper writes only into the recordings folder, so the finished file is made there and
    // then moved out to be the link's target.
    writeFinished(QStringLiteral("z.caf"), 1.0);
    ASSERT_TRUE(QFile::rename(recording(QStringLiteral("z.caf")), outside));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(recording(QStringLiteral("a-link.caf"))).constData()),
              0);
    // The search passes over the stray link and still returns the take, while the clean-up below
    // throws on the same link.
    const std::vector<RecoveredTake> takes = runTask(m_store.findRecoveredTakes({}, {}));
    ASSERT_EQ(names(takes), QStringList{take});
    EXPECT_THROW(runTask(m_store.cleanOrphanedTemporaryFiles({take}, {})), AppDirectoryError);
    EXPECT_TRUE(QFile::exists(recording(take)));
    EXPECT_TRUE(QFileInfo(recording(QStringLiteral("a-link.caf"))).isSymLink());
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(RecoveredTakesTest, CancelledSearchThrows)
{
    writeUnfinished(uuidName("input", 1), 1.0);
    std::stop_source stop;
    // Requested before the search begins, so it must end in Cancelled and not in a list of takes.
    stop.request_stop();
    EXPECT_THROW(runTask(m_store.findRecoveredTakes({}, stop.get_token())), Cancelled);
}

} // namespace
} // namespace belvane
