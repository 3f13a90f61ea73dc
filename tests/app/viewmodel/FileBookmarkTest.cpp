/*
 * Turns real files in a temporary folder into bookmarks and resolves them again. A bookmark leads
 * to the canonical path and also remembers which file was there, so another file at the same path
 * makes it stale. Stale is an answer, whereas a URL that cannot be referenced or data that cannot
 * be read raises a FileBookmarkError.
 */
#include "BelvaneApp/viewmodel/FileBookmark.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <gtest/gtest.h>

namespace belvane::test {
namespace {

// A failed ASSERT leaves only this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class FileBookmarkTest : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so each has its own folder, removed with its files
    // when the fixture is destroyed.
    QTemporaryDir folder;
    QString songPath() const { return folder.filePath(QStringLiteral("song.mp3")); }
};

TEST_F(FileBookmarkTest, ResolvesTheSameFile)
{
    writeFile(songPath(), "audio");
    const QByteArray bookmark = makeFileBookmark(QUrl::fromLocalFile(songPath()));
    const FileBookmarkResolution resolved = resolveFileBookmark(bookmark);
    // The expectation is canonical because the temporary folder may itself be reached through a
    // symbolic link.
    EXPECT_EQ(resolved.url, QUrl::fromLocalFile(QFileInfo(songPath()).canonicalFilePath()));
    EXPECT_FALSE(resolved.isStale);
}

TEST_F(FileBookmarkTest, LinkIsResolvedToItsTarget)
{
    writeFile(songPath(), "audio");
    const QString link = folder.filePath(QStringLiteral("link.mp3"));
    ASSERT_TRUE(QFile::link(songPath(), link));
    const FileBookmarkResolution resolved = resolveFileBookmark(makeFileBookmark(QUrl::fromLocalFile(link)));
    EXPECT_EQ(resolved.url.fileName(), QStringLiteral("song.mp3"));
}

TEST_F(FileBookmarkTest, ReplacedOrRemovedFileIsStale)
{
    writeFile(songPath(), "audio");
    const QByteArray bookmark = makeFileBookmark(QUrl::fromLocalFile(songPath()));
    const QString other = folder.filePath(QStringLiteral("other.mp3"));
    writeFile(other, "other audio");
    // POSIX rename puts the other file in place of the song, which QFile::rename would refuse to
    // do. The path still exists afterwards but names a different inode, and that makes the
    // bookmark stale.
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(songPath()).constData()), 0);
    EXPECT_TRUE(resolveFileBookmark(bookmark).isStale);

    ASSERT_TRUE(QFile::remove(songPath()));
    EXPECT_TRUE(resolveFileBookmark(bookmark).isStale);
}

TEST_F(FileBookmarkTest, OnlyExistingLocalFilesCanBeReferenced)
{
    // Returns the kind of the error thrown. If nothing is thrown, the failure is recorded and the
    // returned kind matches none of the expectations below.
    const auto kindOf = [](const QUrl& url) {
        try {
            makeFileBookmark(url);
        } catch (const FileBookmarkError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "no error for " << url.toString().toStdString();
        return FileBookmarkError::Kind::damaged;
    };
    EXPECT_EQ(kindOf(QUrl(QStringLiteral("https://example.org/song.mp3"))), FileBookmarkError::Kind::notLocalFile);
    // This test never writes the song, so the path is local but missing. The folder in the next
    // check exists, but it is not a file.
    EXPECT_EQ(kindOf(QUrl::fromLocalFile(songPath())), FileBookmarkError::Kind::unreachable);
    EXPECT_EQ(kindOf(QUrl::fromLocalFile(folder.path())), FileBookmarkError::Kind::unreachable);
}

TEST_F(FileBookmarkTest, DamagedReferencesAreRefused)
{
    // The last four rows each depart in one point from a reference with text identities, an
    // absolute path and version 1, so each one exercises a separate check.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", ""},
        {"not JSON", "song.mp3"},
        {"an array", "[1]"},
        {"no fields", "{}"},
        {"another version", R"({"device":"1","inode":"2","path":"/music/song.mp3","version":2})"},
        {"a relative path", R"({"device":"1","inode":"2","path":"music/song.mp3","version":1})"},
        {"a path with a parent step", R"({"device":"1","inode":"2","path":"/music/../etc/passwd","version":1})"},
        {"numbers as identity", R"({"device":1,"inode":2,"path":"/music/song.mp3","version":1})"},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(resolveFileBookmark(data), FileBookmarkError);
    }
}

} // namespace
} // namespace belvane::test
