/*
 * Derives the application's folder paths from one base and creates the folders during
 * construction, so a finished value names folders that were there at that moment. The standard
 * location only picks the base and then goes through the same constructor. The name builders
 * merely join strings and rely on a fresh UUID to avoid clashes.
 */
#include "BelvaneAudio/storage/AppDirectories.h"

#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneAudio/storage/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace belvane {

using audio::makePrivateFolder;

namespace {

constexpr char kCacheDirTag[] = "Signature: 8a477f597d28d172789f06886806bc55\n"
                                "# This file is a cache directory tag created by Belvane.\n"
                                "# For information about cache directory tags, see https://bford.info/cachedir/\n";

void tagAsCache(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/CACHEDIR.TAG"));
    // O_EXCL leaves an existing tag alone, whatever it contains: the open then fails with EEXIST,
    // which counts as done on every later start.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST)
            return;
        throw PlatformError::fromErrno(errno);
    }
    // The array's terminating zero stays out of the file.
    const ssize_t size = sizeof kCacheDirTag - 1;
    const ssize_t written = ::write(fd, kCacheDirTag, static_cast<size_t>(size));
    // A short write sets no errno, so it is reported as EIO. The errno of a failed write is taken
    // before close can change it.
    const int writeError = written == size ? 0 : (written < 0 ? errno : EIO);
    ::close(fd);
    if (writeError)
        throw PlatformError::fromErrno(writeError);
}

} // namespace

QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

AppDirectories AppDirectories::standard()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        throw PlatformError::fromErrno(ENOENT);
    return AppDirectories(data + QStringLiteral("/Belvane"));
}

AppDirectories::AppDirectories(const QString& baseDirectory)
    : m_applicationSupport(QDir::cleanPath(QFileInfo(baseDirectory).absoluteFilePath()))
{
    // Only the root still ends in a slash after cleanPath: "/" gives "/Recordings", while "/data/"
    // becomes "/data" and gives "/data/Recordings".
    const QString base = m_applicationSupport.endsWith(QLatin1Char('/')) ? m_applicationSupport
                                                                          : m_applicationSupport + QLatin1Char('/');
    m_recordings = base + QStringLiteral("Recordings");
    m_exports = base + QStringLiteral("Exports");
    m_recovery = base + QStringLiteral("Recovery");

    makePrivateFolder(m_applicationSupport);
    // The tag is a file inside the base, so the base has to exist first.
    tagAsCache(m_applicationSupport);
    for (const QString* folder : {&m_recordings, &m_exports, &m_recovery})
        makePrivateFolder(*folder);
}

QString AppDirectories::newRecordingURL(const QString& prefix, const QString& pathExtension) const
{
    return m_recordings + QLatin1Char('/') + prefix + QLatin1Char('-') + newUuidText() + QLatin1Char('.') + pathExtension;
}

QString AppDirectories::newExportURL() const
{
    return m_exports + QStringLiteral("/export-") + newUuidText() + QStringLiteral(".m4a");
}

} // namespace belvane
