/*
 * Runs a recovery store against real folders under a scratch directory and checks both what its
 * calls return and what they leave on disk. Snapshots go through save, load and clear; stray files
 * go through the clean-up, which is told which recordings to keep. The store's calls are tasks,
 * and runTask hands back their result or lets their exception out, so the tests can use them like
 * plain functions. Many checks compare whole folder listings, because a leftover temporary file or
 * one deletion too many would show only there.
 */
#include "BelvaneAudio/storage/ProjectRecoveryStore.h"

#include "BelvaneAudio/storage/AppDirectoryError.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/json/JsonError.h"

#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace belvane {
namespace {

using test::runTask;

// Equal arguments build equal snapshots, because even the date is fixed, so a loaded snapshot can
// be compared with a newly built one. The parameters are the parts that single tests need to
// spoil: the recording name, the schema version and the duration.
ProjectSnapshot snapshot(std::optional<QString> recording = QStringLiteral("input-A.caf"),
                         std::int64_t schemaVersion = ProjectSnapshot::currentSchemaVersion,
                         double sourceDuration = 60.0)
{
    return ProjectSnapshot(schemaVersion, std::nullopt, std::move(recording), QStringLiteral("Aufnahme 1"),
        sourceDuration, TimeSelection(1.0, 11.0, 60.0), ExportConfiguration::standard(), true, std::nullopt,
        QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56), Qt::UTC));
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A failing ASSERT leaves only this helper, not the test that called it; the test goes on with
    // the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class ProjectRecoveryStoreTest : public testing::Test {
protected:
    QString snapshotFile() const { return m_directories.recovery() + QStringLiteral("/current-project.json"); }
    QString recording(const QString& name) const { return m_directories.recordings() + QLatin1Char('/') + name; }
    QString exportEntry(const QString& name) const { return m_directories.exports() + QLatin1Char('/') + name; }
    QStringList entries(const QString& folder) const
    {
        // Hidden entries are listed because temporary files begin with a dot. Sorting by name lets
        // the tests compare against fixed lists.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString m_base = test::scratchDirectory(QStringLiteral("recovery"));
    // Members are initialised in the order they are declared: the store needs the directories, and
    // those need the base path.
    AppDirectories m_directories{m_base + QStringLiteral("/Belvane")};
    ProjectRecoveryStore m_store{m_directories};
};

TEST_F(ProjectRecoveryStoreTest, LoadsWhatWasSavedFromAFileOnlyTheUserCanRead)
{
    // With nothing saved yet, load returns an empty result instead of throwing.
    EXPECT_FALSE(runTask(m_store.load()));
    runTask(m_store.save(snapshot()));
    EXPECT_EQ(runTask(m_store.load()), snapshot());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(snapshotFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    // The exact listing also shows that saving left no temporary file beside the snapshot.
    EXPECT_EQ(entries(m_directories.recovery()), QStringList{QStringLiteral("current-project.json")});
}

TEST_F(ProjectRecoveryStoreTest, RemovesASnapshotOfAnotherSchemaVersion)
{
    for (const std::int64_t version : {0, 2}) {
        // Saving accepts a foreign version; it is the load that gives nothing and deletes the
        // file. The second load then meets a missing file.
        runTask(m_store.save(snapshot(std::nullopt, version)));
        EXPECT_FALSE(runTask(m_store.load())) << version;
        EXPECT_FALSE(QFile::exists(snapshotFile())) << version;
        EXPECT_FALSE(runTask(m_store.load())) << version;
    }
}

TEST_F(ProjectRecoveryStoreTest, KeepsAnUnreadableSnapshotUntilCleared)
{
    writeText(snapshotFile(), "{not json");
    // Text that cannot be parsed raises an error and stays on disk, unlike a snapshot of another
    // version, which the load removes quietly.
    EXPECT_THROW(runTask(m_store.load()), json::DecodingError);
    EXPECT_TRUE(QFile::exists(snapshotFile()));
    runTask(m_store.clear());
    EXPECT_FALSE(QFile::exists(snapshotFile()));
    // Clearing when there is no snapshot is not an error.
    EXPECT_NO_THROW(runTask(m_store.clear()));
}

TEST_F(ProjectRecoveryStoreTest, RefusesASnapshotFarLargerThanAnyItWrites)
{
    runTask(m_store.save(snapshot()));
    // Valid JSON: white space after the snapshot makes the file 16 MiB and a byte.
    QFile file(snapshotFile());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Growing the file fills the new part with zero bytes, which JSON does not allow. They become
    // spaces below, so that the size of 16777217 bytes is the only thing left to refuse.
    ASSERT_TRUE(file.resize(16 * 1024 * 1024 + 1));
    file.close();
    QFile padded(snapshotFile());
    ASSERT_TRUE(padded.open(QIODevice::ReadWrite));
    QByteArray bytes = padded.readAll();
    bytes.replace('\0', ' ');
    // Reading moved the position to the end. Without the seek the bytes would be appended; with it
    // they overwrite the file at the same length, since each zero was replaced by one space.
    padded.seek(0);
    padded.write(bytes);
    padded.close();
    try {
        runTask(m_store.load());
        FAIL() << "loaded";
    } catch (const json::DecodingError& error) {
        EXPECT_EQ(error.kind(), json::DecodingError::Kind::dataCorrupted);
    }
    EXPECT_TRUE(QFile::exists(snapshotFile()));
}

// Under the instance lock every temporary file of ours is what a crash left;
// nothing else hidden in our folders is touched.
TEST_F(ProjectRecoveryStoreTest, CleanUpRemovesOurOwnStaleTemporaryFilesInEveryFolder)
{
    const QString uuid = QStringLiteral("8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6");
    const QStringList folders{m_directories.applicationSupport(), m_directories.recordings(), m_directories.exports(),
                              m_directories.recovery()};
    for (const QString& folder : folders) {
        // Of these three hidden files only the first has the full form of a temporary name. The
        // second has no UUID, and the third ends in "~" after the suffix.
        writeText(folder + QStringLiteral("/.current-project.json-") + uuid + QStringLiteral(".tmp"), "{");
        writeText(folder + QStringLiteral("/.keep"), "x");
        writeText(folder + QStringLiteral("/.other-") + uuid + QStringLiteral(".tmp~"), "x");
    }
    // The first argument names the recordings to keep, the second is the stop token; a default one
    // never asks for a stop.
    runTask(m_store.cleanOrphanedTemporaryFiles({}, {}));
    for (const QString& folder : folders) {
        const QStringList left = entries(folder).filter(QRegularExpression(QStringLiteral("^\\.")));
        EXPECT_EQ(left, (QStringList{QStringLiteral(".keep"), QStringLiteral(".other-") + uuid + QStringLiteral(".tmp~")}))
            << folder.toStdString();
    }
}

TEST_F(ProjectRecoveryStoreTest, SnapshotIsPrivateWhateverTheUmask)
{
    const mode_t previous = ::umask(0);
    runTask(m_store.save(snapshot()));
    ::umask(previous);
    // The umask belongs to the whole process, so it is put back before the assertions: a failing
    // ASSERT returns at once.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(snapshotFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600U);
}

TEST_F(ProjectRecoveryStoreTest, ANumberThatCannotBeWrittenLeavesTheEarlierSnapshot)
{
    runTask(m_store.save(snapshot()));
    // JSON has no form for NaN, so encoding fails. The snapshot saved before must still load, and
    // no half-written file may lie beside it.
    EXPECT_THROW(runTask(m_store.save(snapshot(std::nullopt, 1, std::nan("")))), json::EncodingError);
    EXPECT_EQ(runTask(m_store.load()), snapshot());
    EXPECT_EQ(entries(m_directories.recovery()).size(), 1);
}

TEST_F(ProjectRecoveryStoreTest, RefusesARecordingNameThatIsNoPlainFileName)
{
    // The first name is present but null, which is refused, while std::nullopt, no recording at
    // all, can be saved. The others are folder references or contain a path separator.
    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../outside.caf"),
                                QStringLiteral("sub/input.caf"), QStringLiteral("/tmp/input.caf")}) {
        EXPECT_THROW(runTask(m_store.save(snapshot(name))), AppDirectoryError) << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(snapshotFile()));
}

TEST_F(ProjectRecoveryStoreTest, CleanUpKeepsNamedRecordingsAndEmptiesExports)
{
    for (const QString& name : {QStringLiteral("input-A.caf"), QStringLiteral("input-B.caf"),
                                QStringLiteral("system-C.caf"), QStringLiteral(".hidden")})
        writeText(recording(name), "x");
    QDir().mkpath(recording(QStringLiteral("folder")));
    writeText(exportEntry(QStringLiteral("export-1.m4a")), "x");
    // The same name as a kept recording: the keep list covers only the recordings folder, so this
    // export goes all the same.
    writeText(exportEntry(QStringLiteral("input-A.caf")), "x");
    QDir().mkpath(exportEntry(QStringLiteral("partial/deeper")));
    writeText(exportEntry(QStringLiteral(".hidden")), "x");

    runTask(m_store.cleanOrphanedTemporaryFiles({QStringLiteral("input-A.caf"), QStringLiteral("system-C.caf")}, {}));
    // Only input-B.caf is gone. Hidden files and subfolders stay here even though they are not on
    // the list, whereas in the exports folder the subfolder is removed with its contents.
    EXPECT_EQ(entries(m_directories.recordings()),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("folder"), QStringLiteral("input-A.caf"),
                           QStringLiteral("system-C.caf")}));
    EXPECT_EQ(entries(m_directories.exports()), QStringList{QStringLiteral(".hidden")});
}

// A link out of "Recordings" ends the clean-up before anything is done with
// it: its target stays, and the entries after it are not looked at.
TEST_F(ProjectRecoveryStoreTest, StopsAtALinkLeadingOutsideItsFolder)
{
    const QString outside = m_base + QStringLiteral("/outside.caf");
    writeText(outside, "keep");
    // The names fix the order of the clean-up: a-old.caf is removed, m-link.caf stops it, and
    // z-old.caf and the exports folder are not reached.
    writeText(recording(QStringLiteral("a-old.caf")), "x");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(recording(QStringLiteral("m-link.caf"))).constData()), 0);
    writeText(recording(QStringLiteral("z-old.caf")), "x");
    writeText(exportEntry(QStringLiteral("export-1.m4a")), "x");

    EXPECT_THROW(runTask(m_store.cleanOrphanedTemporaryFiles({}, {})), AppDirectoryError);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(entries(m_directories.recordings()),
              (QStringList{QStringLiteral("m-link.caf"), QStringLiteral("z-old.caf")}));
    EXPECT_EQ(entries(m_directories.exports()), QStringList{QStringLiteral("export-1.m4a")});

    QFile::remove(recording(QStringLiteral("m-link.caf")));
    // This link leads to the folder above the store's own. Following it while emptying the exports
    // would delete outside.caf.
    ASSERT_EQ(::symlink(QFile::encodeName(m_base).constData(),
                        QFile::encodeName(exportEntry(QStringLiteral("link"))).constData()), 0);
    EXPECT_THROW(runTask(m_store.cleanOrphanedTemporaryFiles({}, {})), AppDirectoryError);
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(ProjectRecoveryStoreTest, ACancelledCleanUpRemovesNoRecording)
{
    writeText(recording(QStringLiteral("input-A.caf")), "x");
    std::stop_source stop;
    // The stop is requested before the call, so the token has to be looked at before the first
    // recording is removed.
    stop.request_stop();
    EXPECT_THROW(runTask(m_store.cleanOrphanedTemporaryFiles({}, stop.get_token())), Cancelled);
    EXPECT_TRUE(QFile::exists(recording(QStringLiteral("input-A.caf"))));
}

} // namespace
} // namespace belvane
