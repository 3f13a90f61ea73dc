/*
 * Tests the app's folder tree and the rule that keeps file paths inside it. AppDirectories cleans
 * the base path, creates its folders on construction and hands out names for new files; SafePath
 * throws unless a path lies below a given base once links are followed. The tests use scratch
 * directories on the real file system, because folder modes, links and the remains of a failed
 * construction are what they examine.
 */
#include "BelvaneAudio/storage/AppDirectories.h"
#include "BelvaneAudio/storage/AppDirectoryError.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneAudio/storage/SafePath.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

namespace belvane {
namespace {

// Drops the file type and keeps the twelve mode bits, so that a stray setgid or sticky bit also
// shows up in the comparison with 0700.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

TEST(AppDirectories, createsPrivateFoldersBelowTheCleanedBase)
{
    const QString root = test::scratchDirectory(QStringLiteral("appdirs-create"));
    // The test creates no folder "x", so the path has to be cleaned as text: "." is dropped and
    // "x/.." cancels out, which leaves root/Belvane.
    const AppDirectories directories(root + QStringLiteral("/./x/../Belvane"));
    EXPECT_EQ(directories.applicationSupport(), root + QStringLiteral("/Belvane"));
    EXPECT_EQ(directories.recordings(), root + QStringLiteral("/Belvane/Recordings"));
    EXPECT_EQ(directories.exports(), root + QStringLiteral("/Belvane/Exports"));
    EXPECT_EQ(directories.recovery(), root + QStringLiteral("/Belvane/Recovery"));
    for (const QString& folder : {directories.applicationSupport(), directories.recordings(), directories.exports(),
                                  directories.recovery()}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        // Compared for equality, so a single right for group or others is enough to fail.
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    }
    QFile tag(directories.applicationSupport() + QStringLiteral("/CACHEDIR.TAG"));
    ASSERT_TRUE(tag.open(QIODevice::ReadOnly));
    // CACHEDIR.TAG is a convention by which backup tools recognise folders they may skip. The file
    // counts only if it begins with this signature; whatever follows is free text.
    EXPECT_TRUE(tag.readAll().startsWith("Signature: 8a477f597d28d172789f06886806bc55"));
    // Only the top folder carries the tag; the subfolders get none of their own.
    EXPECT_FALSE(QFile::exists(directories.recordings() + QStringLiteral("/CACHEDIR.TAG")));
    EXPECT_FALSE(QFile::exists(directories.exports() + QStringLiteral("/CACHEDIR.TAG")));
}

TEST(AppDirectories, constructingAgainKeepsTheContents)
{
    const QString root = test::scratchDirectory(QStringLiteral("appdirs-again"));
    const AppDirectories first(root);
    QFile kept(first.recordings() + QStringLiteral("/input-keep.caf"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("audio");
    kept.close();
    // The second construction meets folders that already exist: it must neither fail nor empty
    // them, or recordings would be lost at the next start.
    const AppDirectories second(root);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(QFile::exists(kept.fileName()));
}

TEST(AppDirectories, aFileWhereAFolderMustBeFailsWithTheSystemError)
{
    const QString root = test::scratchDirectory(QStringLiteral("appdirs-blocked"));
    // Takes the name of the second subfolder, so the failure comes halfway through the
    // construction.
    QFile blocker(root + QStringLiteral("/Exports"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(AppDirectories {root}, PlatformError);
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Recordings")).isDir()); // made before the failure, kept
    // Recovery is created after Exports, so the exception keeps it from being made.
    EXPECT_FALSE(QFileInfo(root + QStringLiteral("/Recovery")).exists());
}

TEST(AppDirectories, newFileNamesCarryAnUpperCaseUuid)
{
    const AppDirectories directories(test::scratchDirectory(QStringLiteral("appdirs-names")));
    const QString first = directories.newRecordingURL(QStringLiteral("input"), QStringLiteral("caf"));
    const QString second = directories.newRecordingURL(QStringLiteral("input"), QStringLiteral("caf"));
    EXPECT_NE(first, second);
    // Spells out the groups of 8, 4, 4, 4 and 12 digits. The classes hold only A-F, so a
    // lower-case UUID does not match.
    const QRegularExpression recording(QStringLiteral("^input-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.caf$"));
    EXPECT_EQ(QFileInfo(first).absolutePath(), directories.recordings());
    EXPECT_TRUE(recording.match(QFileInfo(first).fileName()).hasMatch()) << first.toStdString();
    const QString exported = directories.newExportURL();
    EXPECT_EQ(QFileInfo(exported).absolutePath(), directories.exports());
    // A looser check than the one above: 36 characters are the 32 digits and 4 hyphens of a UUID.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^export-[0-9A-F-]{36}\\.m4a$")).match(QFileInfo(exported).fileName()).hasMatch());
    // Only a name is handed out; creating the file is left to the caller.
    EXPECT_FALSE(QFile::exists(first));
}

TEST(SafePath, descendantRule)
{
    const QString root = test::scratchDirectory(QStringLiteral("safepath"));
    const AppDirectories directories(root + QStringLiteral("/Belvane"));
    const QString recordings = directories.recordings();
    // A trap for a plain prefix check: "Recordings2/x.caf" starts with the text of the base
    // "Recordings" but lies in another folder.
    QDir().mkpath(root + QStringLiteral("/Belvane/Recordings2"));
    QFile outside(root + QStringLiteral("/outside.caf"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // Inside the base by its text, but it leads to outside.caf in the root.
    ASSERT_TRUE(QFile::link(outside.fileName(), recordings + QStringLiteral("/link.caf")));
    // A second way to the same folder, so that path and base can be written differently and still
    // mean the same place.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/Belvane"), root + QStringLiteral("/via-link")));

    struct Row {
        const char* name;
        QString path;
        QString base;
        bool passes;
    };
    // Both sides must be resolved before they are compared. "via-link/Recordings/x.caf" becomes
    // "Belvane/Recordings/x.caf", which passes against the real base although the texts differ.
    // Most of the files do not exist, nor does "sub/deeper", so missing parts at the end of a path
    // must not count as an error. The base itself is not its own descendant, with or without a
    // slash.
    const Row rows[] = {
        {"new file directly inside", recordings + QStringLiteral("/input-A.caf"), recordings, true},
        {"new file deeper below", recordings + QStringLiteral("/sub/deeper/x.caf"), recordings, true},
        {"the folder itself", recordings, recordings, false},
        {"the folder with a slash", recordings + QStringLiteral("/"), recordings, false},
        {"sibling with the same start", root + QStringLiteral("/Belvane/Recordings2/x.caf"), recordings, false},
        {"leaving through ..", recordings + QStringLiteral("/../Exports/x.m4a"), recordings, false},
        {"link to a file outside", recordings + QStringLiteral("/link.caf"), recordings, false},
        {"base reached through a link", root + QStringLiteral("/via-link/Recordings/x.caf"), root + QStringLiteral("/via-link/Recordings"), true},
        {"child through a link, base real", root + QStringLiteral("/via-link/Recordings/x.caf"), recordings, true},
        {"base ending in a slash", recordings + QStringLiteral("/x.caf"), recordings + QStringLiteral("/"), true},
        {"empty path", QString(), recordings, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.passes) {
            EXPECT_NO_THROW(SafePath::assertDescendant(row.path, row.base));
        } else {
            try {
                SafePath::assertDescendant(row.path, row.base);
                // Unlike FAIL(), this does not leave the test, so the remaining rows still run.
                ADD_FAILURE() << "passed";
            } catch (const AppDirectoryError& error) {
                // Whatever the cause, a rejected path gives the same kind and message, even an
                // empty one.
                EXPECT_EQ(error, AppDirectoryError(AppDirectoryError::Kind::unsafePath));
                EXPECT_EQ(error.description(), QStringLiteral("Ein temporärer Pfad liegt außerhalb des App-Containers."));
            }
        }
    }
}

} // namespace
} // namespace belvane
