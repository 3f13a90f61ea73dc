#include "BelvaneAudio/storage/AtomicDestination.h"
#include "BelvaneAudio/storage/PrivateFiles.h"

#include "tests/support/AudioFixtures.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

namespace belvane::audio {
namespace {

using namespace std::chrono_literals;

QStringList allEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// A process killed while it writes, syncs or places the file leaves no
// partial file: only complete ones.
TEST(AtomicDestination, aKilledWriterLeavesNoTemporaryFile)
{
    const QString folder = test::scratchDirectory(QStringLiteral("killed-writer"));
    // The child places a large file over and over until it is killed.
    const auto placeUntilKilled = [&folder](std::string&) {
        const QByteArray bytes(16 * 1024 * 1024, 'x');
        for (;;)
            replaceAtomically(folder + QStringLiteral("/ton.m4r"), bytes);
        return 0;
    };
    for (const auto after : {150ms, 230ms, 310ms, 390ms, 470ms, 550ms}) {
        const test::ChildProcessResult result = test::runForkedChild(placeUntilKilled, after);
        EXPECT_FALSE(result.finished) << result.standardOutput.toStdString();
        // Over an existing file the complete file is linked under a temporary
        // name and renamed at once; a kill between the two can leave that
        // complete file, never a partial one.
        for (const QString& entry : allEntries(folder)) {
            if (entry == QStringLiteral("ton.m4r"))
                continue;
            EXPECT_EQ(QFile(folder + QLatin1Char('/') + entry).size(), 16 * 1024 * 1024) << entry.toStdString();
            QFile::remove(folder + QLatin1Char('/') + entry);
        }
    }
    if (QFile::exists(folder + QStringLiteral("/ton.m4r"))) {
        EXPECT_EQ(QFile(folder + QStringLiteral("/ton.m4r")).size(), 16 * 1024 * 1024);
    }
}

TEST(AtomicDestination, ourFilesAndFoldersArePrivateWhateverTheUmask)
{
    const QString base = test::scratchDirectory(QStringLiteral("private-files"));
    const mode_t previous = ::umask(0);
    makePrivateFolder(base + QStringLiteral("/a/b"));
    makePrivateFile(base + QStringLiteral("/a/b/settings.conf"));
    writePrivateFileAtomically(base + QStringLiteral("/a/b/record.json"), "{}");
    writePrivateFileAtomically(base + QStringLiteral("/a/b/record.json"), "{}");
    writeFileAtomically(base + QStringLiteral("/a/b/user.m4r"), "x", 0644);
    ::umask(previous);
    EXPECT_EQ(modeOf(base + QStringLiteral("/a")), 0700U);
    EXPECT_EQ(modeOf(base + QStringLiteral("/a/b")), 0700U);
    EXPECT_EQ(modeOf(base + QStringLiteral("/a/b/settings.conf")), 0600U);
    EXPECT_EQ(modeOf(base + QStringLiteral("/a/b/record.json")), 0600U);
    // The user's own file keeps the usual mode less the umask.
    EXPECT_EQ(modeOf(base + QStringLiteral("/a/b/user.m4r")), 0644U);
    EXPECT_EQ(allEntries(base + QStringLiteral("/a/b")),
              (QStringList{QStringLiteral("record.json"), QStringLiteral("settings.conf"), QStringLiteral("user.m4r")}));
}

TEST(AtomicDestination, knowsItsOwnTemporaryNames)
{
    const struct {
        const char* name;
        bool ours;
    } rows[] = {
        {".ton.m4r-8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6.tmp", true},
        {".a-8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6.tmp", true},
        {".ton.m4r-8f0c2a7e-1b3d-4c5e-9f60-a1b2c3d4e5f6.tmp", false},
        {"ton.m4r-8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6.tmp", false},
        {".-8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6.tmp", false},
        {".ton.m4r-8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6.tmp~", false},
        {".ton.m4r_8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6.tmp", false},
        {".ton.m4r-NOT-A-UUID-AT-ALL-THOUGH-36-CHARS!!.tmp", false},
        {".tmp", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(isOwnTemporaryFileName(QString::fromLatin1(row.name)), row.ours) << row.name;
}

} // namespace
} // namespace belvane::audio
