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

constexpr const char* temporaryFileSuffix = ".tmp";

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

namespace {

struct Placement {
    QByteArray folder;
    QByteArray finalPath;
    mode_t mode = 0;
    bool exactMode = false;
};

// Writes, fixes the mode and syncs; the errno of the first failing call, or 0.
int fill(int fd, const QByteArray& bytes, const Placement& placement)
{
    if (placement.exactMode && ::fchmod(fd, placement.mode) != 0)
        return errno;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        return errno;
    return 0;
}

// The hidden name our temporary files take beside their final name.
QByteArray temporaryName(const Placement& placement)
{
    const QByteArray name = QFile::encodeName(QFileInfo(QFile::decodeName(placement.finalPath)).fileName());
    return placement.folder + "/." + name + "-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper()
           + temporaryFileSuffix;
}

// An unnamed file in the folder: a crash while it is written leaves nothing.
// It gets a name only when complete: the final one when that is free, else a
// temporary one renamed over the final one at once. False when the file
// system or the kernel cannot do it; the named way is taken then.
bool placeUnnamed(const QByteArray& bytes, const Placement& placement)
{
    const int fd = ::open(placement.folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, placement.mode);
    if (fd < 0)
        return false;
    const int error = fill(fd, bytes, placement);
    if (error != 0) {
        ::close(fd);
        throw PlatformError::fromErrno(error);
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    bool placed = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, placement.finalPath.constData(), AT_SYMLINK_FOLLOW) == 0;
    if (!placed && errno == EEXIST) {
        const QByteArray temporary = temporaryName(placement);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) == 0) {
            if (::rename(temporary.constData(), placement.finalPath.constData()) != 0) {
                const int renameError = errno;
                ::unlink(temporary.constData());
                ::close(fd);
                throw PlatformError::fromErrno(renameError);
            }
            placed = true;
        }
    }
    ::close(fd);
    return placed;
}

void placeNamed(const QByteArray& bytes, const Placement& placement)
{
    const QByteArray temporary = temporaryName(placement);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, placement.mode);
    if (fd < 0)
        throw PlatformError::fromErrno(errno);
    int error = fill(fd, bytes, placement);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), placement.finalPath.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        throw PlatformError::fromErrno(error);
    }
}

void place(const QString& path, const QByteArray& bytes, unsigned mode, bool exactMode)
{
    const QFileInfo target(path);
    const Placement placement{QFile::encodeName(target.absolutePath()), QFile::encodeName(target.absoluteFilePath()),
                              static_cast<mode_t>(mode), exactMode};
    if (!placeUnnamed(bytes, placement))
        placeNamed(bytes, placement);
    syncFolder(placement.folder);
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode)
{
    place(path, bytes, mode, false);
}

void writePrivateFileAtomically(const QString& path, const QByteArray& bytes)
{
    place(path, bytes, 0600, true);
}

bool isOwnTemporaryFileName(const QString& name)
{
    // ".<name>-<UUID>.tmp", the UUID in upper case as temporaryName() writes it.
    constexpr qsizetype uuidLength = 36;
    const QLatin1String suffix(temporaryFileSuffix);
    const qsizetype uuidStart = name.size() - suffix.size() - uuidLength;
    if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(suffix) || uuidStart < 3
        || name.at(uuidStart - 1) != QLatin1Char('-'))
        return false;
    const QStringView uuid = QStringView(name).sliced(uuidStart, uuidLength);
    return QUuid::fromString(uuid).toString(QUuid::WithoutBraces).toUpper() == uuid;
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
