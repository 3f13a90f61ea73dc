#pragma once

#include "BelvaneAudio/storage/AppDirectories.h"
#include "BelvaneCore/services/ProjectRecovering.h"
#include "BelvaneCore/concurrency/SerialExecutor.h"

namespace belvane {

// Keeps at most one recovery snapshot, "Recovery/current-project.json", and
// removes temporary files that nothing needs any more. The file is written
// atomically with mode 0600 (it names the user's files); every path it writes,
// reads or removes is checked with SafePath first. The file work runs on the
// store's own worker thread, one operation at a time.
class ProjectRecoveryStore : public ProjectRecovering {
public:
    explicit ProjectRecoveryStore(AppDirectories directories);
    ~ProjectRecoveryStore() override;

    QCoro::Task<> save(ProjectSnapshot snapshot) override;
    // Absent when there is none; a snapshot of another schema version is removed.
    QCoro::Task<std::optional<ProjectSnapshot>> load() override;
    QCoro::Task<> clear() override;
    // Removes every visible regular file of "Recordings" whose name is not kept
    // and every visible entry of "Exports"; stops at the first entry that
    // leads outside its folder (AppDirectoryError) or cannot be removed.
    QCoro::Task<> cleanOrphanedTemporaryFiles(QSet<QString> keeping, std::stop_token stop) override;
    // See RecoveredTakes.h for what counts as a take.
    QCoro::Task<std::vector<RecoveredTake>> findRecoveredTakes(QSet<QString> keeping, std::stop_token stop) override;
    QCoro::Task<> finishRecoveredTake(QString fileName) override;
    QCoro::Task<> removeRecoveredTake(QString fileName) override;

private:
    AppDirectories m_directories;
    SerialExecutor m_executor;
};

} // namespace belvane
