#pragma once

#include "BelvaneCore/domain/ProjectSnapshot.h"
#include "BelvaneCore/domain/RecoveredTake.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

namespace belvane {

// Keeps the recovery snapshot of the current project (implemented by
// ProjectRecoveryStore). Every operation throws on failure.
class ProjectRecovering {
public:
    virtual ~ProjectRecovering() = default;

    virtual QCoro::Task<> save(ProjectSnapshot snapshot) = 0;
    virtual QCoro::Task<std::optional<ProjectSnapshot>> load() = 0;
    virtual QCoro::Task<> clear() = 0;
    // Removes recordings whose file names are not kept and every temporary
    // export; Cancelled when stop fires.
    virtual QCoro::Task<> cleanOrphanedTemporaryFiles(QSet<QString> keeping, std::stop_token stop) = 0;

    // The recordings a crash cut short, newest first: files of the capture
    // sessions whose names are not kept, never finished, with at least the
    // shortest selection of decodable audio. Reads only; the clean-up removes
    // the rest unless they are kept. Cancelled when stop fires.
    virtual QCoro::Task<std::vector<RecoveredTake>> findRecoveredTakes(QSet<QString> keeping, std::stop_token stop) = 0;
    // Finishes the take's file, so that it reads like any stopped recording
    // and is no longer found as a take.
    virtual QCoro::Task<> finishRecoveredTake(QString fileName) = 0;
    // Removes the take's file; a missing file is no error.
    virtual QCoro::Task<> removeRecoveredTake(QString fileName) = 0;
};

} // namespace belvane
