/*
 * Brings a path and its base folder to absolute form with links resolved, then compares the two as
 * text. A path that cannot be resolved is refused like one that lies outside.
 */
#include "BelvaneAudio/storage/SafePath.h"

#include "BelvaneAudio/storage/AppDirectoryError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace belvane {

namespace {

// Cleaned, then with links resolved in the longest existing leading part.
QString resolved(const QString& path)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(
        std::filesystem::path(QFile::encodeName(cleaned).toStdString()), error);
    if (error)
        throw AppDirectoryError(AppDirectoryError::Kind::unsafePath);
    return QFile::decodeName(QByteArray::fromStdString(real.string()));
}

} // namespace

void SafePath::assertDescendant(const QString& path, const QString& base)
{
    if (path.isEmpty() || base.isEmpty())
        throw AppDirectoryError(AppDirectoryError::Kind::unsafePath);
    const QString candidate = resolved(path);
    QString prefix = resolved(base);
    // Without the closing slash, "/a/Recordings2/x" would pass as lying inside "/a/Recordings".
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    // The size test matters for the base "/", where the base itself would otherwise match.
    if (!candidate.startsWith(prefix) || candidate.size() == prefix.size())
        throw AppDirectoryError(AppDirectoryError::Kind::unsafePath);
}

} // namespace belvane
