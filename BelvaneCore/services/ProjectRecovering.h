#pragma once

#include "BelvaneCore/domain/ProjectSnapshot.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <optional>
#include <stop_token>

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
};

} // namespace belvane
