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

// Writes the bytes to path as a whole: a new file (created exclusively, never
// through a link, with `mode` less the umask) in path's folder, synced and
// renamed over path. Throws PlatformError with the failing call's errno; no
// partial file is left behind.
void writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode);

// Replaces the file at destination with the bytes as a whole: a new file in
// the destination's folder, written, synced and renamed over the destination.
// rename(2) replaces the entry itself, so a link placed at the destination is
// replaced, never written through. Throws ExportError::atomicMoveFailed; no
// partial file is left behind.
void replaceAtomically(const QString& destination, const QByteArray& bytes);

} // namespace belvane::audio
