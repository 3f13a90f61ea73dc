#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace belvane {

// Why a file reference for the recovery snapshot cannot be made or read.
class FileBookmarkError : public BelvaneError {
public:
    enum class Kind { notLocalFile, unreachable, damaged };
    explicit FileBookmarkError(Kind kind);
    Kind kind() const { return m_kind; }
    QString description() const override;

private:
    Kind m_kind;
};

// What a stored file reference names now: the file, and whether it is stale
// (gone, or another file in its place).
struct FileBookmarkResolution {
    QUrl url;
    bool isStale = false;

    bool operator==(const FileBookmarkResolution&) const = default;
};

// The persistent reference to a user's file that the recovery snapshot keeps:
// the file's resolved absolute path and its identity (device and inode
// numbers), so a moved or replaced file is noticed. Only local files qualify.
QByteArray makeFileBookmark(const QUrl& url);
// Reads a reference made by makeFileBookmark(); the data is outside input and
// checked strictly.
FileBookmarkResolution resolveFileBookmark(const QByteArray& data);

} // namespace belvane
