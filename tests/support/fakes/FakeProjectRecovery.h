#pragma once

#include "BelvaneCore/services/ProjectRecovering.h"
#include "tests/support/fakes/Gate.h"
#include "tests/support/fakes/Script.h"

#include <optional>
#include <vector>

namespace belvane::test {

// Recovery store for view-model tests, keeping the snapshot in memory. Each
// operation waits at its own gate and then fails with a scripted error or
// does its work: save() stores, load() answers the stored snapshot, clear()
// removes it. The recordings a crash cut short are a list of takes, newest
// first: a finished or removed take is no longer found.
class FakeProjectRecovery : public ProjectRecovering {
public:
    QCoro::Task<> save(ProjectSnapshot snapshot) override;
    QCoro::Task<std::optional<ProjectSnapshot>> load() override;
    QCoro::Task<> clear() override;
    QCoro::Task<> cleanOrphanedTemporaryFiles(QSet<QString> keeping, std::stop_token stop) override;
    QCoro::Task<std::vector<RecoveredTake>> findRecoveredTakes(QSet<QString> keeping, std::stop_token stop) override;
    QCoro::Task<> finishRecoveredTake(QString fileName) override;
    QCoro::Task<> removeRecoveredTake(QString fileName) override;

    void setTakes(std::vector<RecoveredTake> takes) { m_takes = std::move(takes); }
    const std::vector<RecoveredTake>& takes() const { return m_takes; }
    Script<void>& findResults() { return m_findResults; }
    Script<void>& finishResults() { return m_finishResults; }
    Script<void>& removeResults() { return m_removeResults; }
    const std::vector<QSet<QString>>& findCalls() const { return m_findCalls; }
    const std::vector<QString>& finishCalls() const { return m_finishCalls; }
    const std::vector<QString>& removeCalls() const { return m_removeCalls; }

    void setStored(std::optional<ProjectSnapshot> snapshot) { m_stored = std::move(snapshot); }
    const std::optional<ProjectSnapshot>& stored() const { return m_stored; }

    Script<void>& saveResults() { return m_saveResults; }
    Script<void>& loadResults() { return m_loadResults; }
    Script<void>& clearResults() { return m_clearResults; }
    Script<void>& cleanResults() { return m_cleanResults; }
    Gate& saveGate() { return m_saveGate; }
    Gate& loadGate() { return m_loadGate; }
    Gate& clearGate() { return m_clearGate; }
    Gate& cleanGate() { return m_cleanGate; }
    const std::vector<ProjectSnapshot>& saveCalls() const { return m_saveCalls; }
    const std::vector<QSet<QString>>& cleanCalls() const { return m_cleanCalls; }
    int loadCalls() const { return m_loadCalls; }
    int clearCalls() const { return m_clearCalls; }

private:
    std::optional<ProjectSnapshot> m_stored;
    Script<void> m_saveResults { "save" };
    Script<void> m_loadResults { "load" };
    Script<void> m_clearResults { "clear" };
    Script<void> m_cleanResults { "cleanOrphanedTemporaryFiles" };
    Gate m_saveGate;
    Gate m_loadGate;
    Gate m_clearGate;
    Gate m_cleanGate;
    std::vector<ProjectSnapshot> m_saveCalls;
    std::vector<QSet<QString>> m_cleanCalls;
    std::vector<RecoveredTake> m_takes;
    Script<void> m_findResults { "findRecoveredTakes" };
    Script<void> m_finishResults { "finishRecoveredTake" };
    Script<void> m_removeResults { "removeRecoveredTake" };
    std::vector<QSet<QString>> m_findCalls;
    std::vector<QString> m_finishCalls;
    std::vector<QString> m_removeCalls;
    int m_loadCalls = 0;
    int m_clearCalls = 0;
};

} // namespace belvane::test
