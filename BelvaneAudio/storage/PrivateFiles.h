#pragma once

#include <QString>

#include <chrono>

namespace belvane::audio {

// Makes the folder at `path` ours alone: every folder missing on the way is
// created mode 0700 whatever the umask, and an existing folder is made 0700
// only when it lies at or below `ownRoot`, the topmost folder Belvane names
// as its own; a folder above it (the home, ~/.config, ~/.cache) keeps its
// mode. Throws PlatformError.
void makePrivateFolder(const QString& path, const QString& ownRoot);
// The same with `path` the only folder of ours.
void makePrivateFolder(const QString& path);

// Makes the file at path ours alone: created empty when missing, never
// through a link, mode 0600 whatever the umask. Throws PlatformError.
void makePrivateFile(const QString& path);

// Removes the temporary files our atomic writes leave in `folder` when the
// process dies between creating and placing one (see isOwnTemporaryFileName),
// when last changed at least `age` ago. Nothing else is touched; errors are
// left for the next start.
void removeStaleTemporaryFiles(const QString& folder, std::chrono::seconds age = std::chrono::seconds(0));

} // namespace belvane::audio
