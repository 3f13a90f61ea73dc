/*
 * Makes folders and files that their owner alone can use, and clears away temporary files that
 * interrupted atomic writes left. Both folder entry points turn their paths into clean absolute
 * ones and pass them to one recursive helper, which settles the parents before the folder itself.
 * Modes are set by an explicit chmod or fchmod, because the umask can take bits from the mode
 * given to mkdir or open.
 */
#include "BelvaneAudio/storage/PrivateFiles.h"

#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneAudio/storage/AtomicDestination.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace belvane::audio {

namespace {

bool isAtOrBelow(const QString& path, const QString& root)
{
    // The added slash keeps siblings out: with the root "/a/b", "/a/b/c" matches and "/a/bc" does
    // not.
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

void makeFolder(const QString& clean, const QString& ownRoot)
{
    const QByteArray native = QFile::encodeName(clean);
    struct stat info {};
    const bool exists = ::stat(native.constData(), &info) == 0;
    if (!exists && errno != ENOENT)
        throw PlatformError::fromErrno(errno, clean);
    if (exists && !S_ISDIR(info.st_mode))
        throw PlatformError::fromErrno(ENOTDIR, clean);
    const bool ours = isAtOrBelow(clean, ownRoot);
    // "/" is its own parent, which ends the recursion.
    const QString parent = QFileInfo(clean).path();
    // Up to the first folder that exists, and through all of ours.
    if (parent != clean && (!exists || (ours && clean != ownRoot)))
        makeFolder(parent, ownRoot);
    bool created = false;
    if (!exists) {
        // EEXIST means the folder appeared after the stat above; it then counts as someone else's
        // unless it lies in our root.
        if (::mkdir(native.constData(), S_IRWXU) == 0)
            created = true;
        else if (errno != EEXIST)
            throw PlatformError::fromErrno(errno, clean);
    }
    // A folder someone else made keeps its mode; only ours are made private.
    if (!created && !ours)
        return;
    if (::chmod(native.constData(), S_IRWXU) != 0)
        throw PlatformError::fromErrno(errno, clean);
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

void makePrivateFolder(const QString& path)
{
    makePrivateFolder(path, path);
}

void makePrivateFolder(const QString& path, const QString& ownRoot)
{
    makeFolder(cleanAbsolute(path), cleanAbsolute(ownRoot));
}

void makePrivateFile(const QString& path)
{
    // Without O_TRUNC an existing file keeps its content.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw PlatformError::fromErrno(errno);
    const int error = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0)
        throw PlatformError::fromErrno(error);
}

void removeStaleTemporaryFiles(const QString& folder, std::chrono::seconds age)
{
    const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(age.count());
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isOwnTemporaryFileName(name))
            continue;
        const QByteArray native = QFile::encodeName(folder + QLatin1Char('/') + name);
        struct stat info {};
        // A link fails the S_ISREG test because lstat does not follow it.
        if (::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_mtime <= before)
            ::unlink(native.constData());
    }
}

} // namespace belvane::audio
