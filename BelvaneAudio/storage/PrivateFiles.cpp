/*
 * Creates folders and files with access for their owner only, and removes what interrupted atomic
 * writes left. A mode passed at creation is cut by the umask and ignored for an existing entry, so
 * a separate chmod or fchmod sets it exactly.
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

void makePrivateFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray native = QFile::encodeName(clean);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        if (errno != ENOENT)
            throw PlatformError::fromErrno(errno, clean);
        // The root is its own parent, which ends the recursion.
        const QString parent = QFileInfo(clean).path();
        if (parent != clean)
            makePrivateFolder(parent);
        // EEXIST is accepted because someone else may have made the folder since the stat above.
        if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
            throw PlatformError::fromErrno(errno, clean);
    } else if (!S_ISDIR(info.st_mode)) {
        throw PlatformError::fromErrno(ENOTDIR, clean);
    }
    if (::chmod(native.constData(), S_IRWXU) != 0)
        throw PlatformError::fromErrno(errno, clean);
}

void makePrivateFile(const QString& path)
{
    // Read access is enough for creating and for fchmod, and existing content stays as it is.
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
    // With the clock at 1000 and an age of 60 the limit is 940: a file changed at 940 goes, one
    // changed at 941 stays.
    const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(age.count());
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isOwnTemporaryFileName(name))
            continue;
        const QByteArray native = QFile::encodeName(folder + QLatin1Char('/') + name);
        struct stat info {};
        if (::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_mtime <= before)
            ::unlink(native.constData());
    }
}

} // namespace belvane::audio
