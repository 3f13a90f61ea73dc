#pragma once

#include <QByteArray>
#include <QString>

namespace belvane::audio {

// Whether two paths name the same file: the same device and inode when both
// exist, else the same path once every link in the existing part is resolved.
// No link or second name can make an export overwrite its own source.
bool isSameFile(const QString& first, const QString& second);

// Whether the entry at path is itself a symbolic link (it is not followed).
bool isSymbolicLink(const QString& path);

// Writes the bytes to path as a whole: a new file (with `mode` less the
// umask) in path's folder, synced and then placed at path. The file is
// unnamed while it is written (O_TMPFILE) and linked only when complete, so
// even a crash leaves no partial file; where the file system refuses unnamed
// files, it is a hidden ".<name>-<UUID>.tmp" (created exclusively, never
// through a link) renamed over path. Throws PlatformError with the failing
// call's errno; no partial file is left behind.
void writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode);

// The same for a file of ours: mode 0600 whatever the umask.
void writePrivateFileAtomically(const QString& path, const QByteArray& bytes);

// Whether a file name is that of a temporary file the writes above leave
// when the process dies between creating and placing it.
bool isOwnTemporaryFileName(const QString& name);

// Replaces the file at destination with the bytes as a whole: a new file in
// the destination's folder, written, synced and renamed over the destination.
// rename(2) replaces the entry itself, so a link placed at the destination is
// replaced, never written through. Throws ExportError::atomicMoveFailed; no
// partial file is left behind.
void replaceAtomically(const QString& destination, const QByteArray& bytes);

} // namespace belvane::audio
