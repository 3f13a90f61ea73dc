#include "BelvaneAudio/storage/AtomicDestination.h"

#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneCore/domain/ExportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace belvane::audio {

namespace {

// The path with the links of its existing part resolved; the rest is kept.
std::filesystem::path resolvedPath(const QString& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(QFile::encodeName(path).toStdString(), error);
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += n;
    }
    return true;
}

void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool isSameFile(const QString& first, const QString& second)
{
    struct stat a {};
    struct stat b {};
    if (::stat(QFile::encodeName(first).constData(), &a) == 0 && ::stat(QFile::encodeName(second).constData(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return resolvedPath(first) == resolvedPath(second);
}

bool isSymbolicLink(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode)
{
    const QFileInfo target(path);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const QByteArray finalPath = QFile::encodeName(target.absoluteFilePath());
    const QByteArray temporary = folder + "/." + QFile::encodeName(target.fileName()) + "-"
                                 + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper() + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0)
        throw PlatformError::fromErrno(errno);
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), finalPath.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        throw PlatformError::fromErrno(error);
    }
    syncFolder(folder);
}

void replaceAtomically(const QString& destination, const QByteArray& bytes)
{
    try {
        // The user's file gets the usual permissions (0666 less the umask).
        writeFileAtomically(destination, bytes, 0666);
    } catch (const PlatformError&) {
        throw ExportError(ExportError::Kind::atomicMoveFailed);
    }
}

} // namespace belvane::audio
