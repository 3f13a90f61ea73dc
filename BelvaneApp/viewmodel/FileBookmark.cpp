/*
 * Stores a reference to a local file as compact JSON and later checks whether the path still leads
 * to the same file. Making a bookmark records the resolved path with its device and inode numbers;
 * resolving validates the record and compares those numbers with the file found now. Unreadable
 * records throw, while a missing or replaced file is reported as stale, leaving the decision to
 * the caller.
 */
#include "BelvaneApp/viewmodel/FileBookmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <optional>

namespace belvane {

namespace {

constexpr int bookmarkVersion = 1;

struct FileIdentity {
    QString device;
    QString inode;
};

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat info = {};
    // stat follows symbolic links, so the target is what counts. Directories and other special
    // files have no identity here, just like missing ones.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // As decimal texts: JSON numbers would lose precision above 2^53.
    return FileIdentity{QString::number(static_cast<qulonglong>(info.st_dev)),
                        QString::number(static_cast<qulonglong>(info.st_ino))};
}

} // namespace

FileBookmarkError::FileBookmarkError(Kind kind)
    : m_kind(kind)
{
}

QString FileBookmarkError::description() const
{
    switch (m_kind) {
    case Kind::notLocalFile:
        return QStringLiteral("Nur lokale Dateien können für die Wiederherstellung vorgemerkt werden.");
    case Kind::unreachable:
        return QStringLiteral("Die Audiodatei ist nicht mehr erreichbar.");
    case Kind::damaged:
        return QStringLiteral("Die gespeicherte Dateireferenz ist beschädigt.");
    }
    return {};
}

QByteArray makeFileBookmark(const QUrl& url)
{
    if (!url.isLocalFile())
        throw FileBookmarkError(FileBookmarkError::Kind::notLocalFile);
    // The canonical path is absolute and free of links and dots, the form resolveFileBookmark
    // insists on. It is empty for a file that does not exist.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    const std::optional<FileIdentity> identity = path.isEmpty() ? std::nullopt : identityOf(path);
    if (!identity)
        throw FileBookmarkError(FileBookmarkError::Kind::unreachable);
    const QJsonObject record{{QStringLiteral("device"), identity->device},
                             {QStringLiteral("inode"), identity->inode},
                             {QStringLiteral("path"), path},
                             {QStringLiteral("version"), bookmarkVersion}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

FileBookmarkResolution resolveFileBookmark(const QByteArray& data)
{
    const auto damaged = [] { return FileBookmarkError(FileBookmarkError::Kind::damaged); };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw damaged();
    const QJsonObject record = document.object();
    const QJsonValue version = record.value(QStringLiteral("version"));
    const QJsonValue path = record.value(QStringLiteral("path"));
    const QJsonValue device = record.value(QStringLiteral("device"));
    const QJsonValue inode = record.value(QStringLiteral("inode"));
    // toInt gives 0 for a number that is not whole, so a version of 1.5 is refused as well.
    if (!version.isDouble() || version.toInt() != bookmarkVersion || !path.isString() || !device.isString()
        || !inode.isString())
        throw damaged();
    const QString filePath = path.toString();
    // A path such as "/a/../b" differs from its cleaned form "/b" and is refused, as is any
    // relative path.
    if (filePath.isEmpty() || !QDir::isAbsolutePath(filePath) || QDir::cleanPath(filePath) != filePath)
        throw damaged();

    const std::optional<FileIdentity> now = identityOf(filePath);
    // Both numbers must match: a new file put at the old path usually has another inode and makes
    // the bookmark stale. The URL is returned even then.
    const bool sameFile = now && now->device == device.toString() && now->inode == inode.toString();
    return FileBookmarkResolution{QUrl::fromLocalFile(filePath), !sameFile};
}

} // namespace belvane
