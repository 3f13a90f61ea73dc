#pragma once

#include "BelvaneAudio/storage/AppDirectories.h"
#include "BelvaneCore/domain/RecoveredTake.h"

#include <QSet>
#include <QString>

#include <stop_token>
#include <vector>

namespace belvane::audio {

// The blocking work behind the recovery store's takes: recordings that a
// crash cut short. A take is a file of a capture session in "Recordings"
// ("input-" or "system-", a UUID, ".caf"), a regular file whose data chunk
// was never finished, that the project's file reader decodes to at least the
// shortest selection. Its start is the file's birth time where the file
// system keeps one, else its last change less its length.

// Newest first; reads only. Files that are not takes are left for the
// clean-up. Throws Cancelled when stop fires.
std::vector<RecoveredTake> findRecoveredTakes(const AppDirectories& directories, const QSet<QString>& keeping,
                                              std::stop_token stop);
// Throws AppDirectoryError for a name that is not a take's, PlatformError.
void finishRecoveredTake(const AppDirectories& directories, const QString& fileName);
void removeRecoveredTake(const AppDirectories& directories, const QString& fileName);

} // namespace belvane::audio
