#pragma once

#include "BelvaneCore/services/PermissionProviding.h"
#include "tests/support/fakes/Gate.h"

#include <QHash>

#include <vector>

namespace belvane::test {

// Permission service for view-model tests. status() answers the state set
// with setState() (notDetermined until then). request() waits at its gate, then
// stores and answers the answer set with setRequestAnswer() (granted by default).
// openSystemSettings() fails with the message set with setSettingsFailure().
class FakePermissionProvider : public PermissionProviding {
public:
    QCoro::Task<PermissionState> status(PermissionKind kind) override;
    QCoro::Task<PermissionState> request(PermissionKind kind) override;
    QCoro::Task<> openSystemSettings(PermissionKind kind) override;

    void setState(PermissionKind kind, PermissionState state) { m_states.insert(kind, state); }
    PermissionState state(PermissionKind kind) const;
    void setRequestAnswer(PermissionKind kind, PermissionState answer) { m_answers.insert(kind, answer); }

    void setSettingsFailure(QString message) { m_settingsFailure = std::move(message); }

    Gate& requestGate() { return m_requestGate; }
    const std::vector<PermissionKind>& statusCalls() const { return m_statusCalls; }
    const std::vector<PermissionKind>& requestCalls() const { return m_requestCalls; }
    const std::vector<PermissionKind>& settingsCalls() const { return m_settingsCalls; }

private:
    QHash<PermissionKind, PermissionState> m_states;
    QHash<PermissionKind, PermissionState> m_answers;
    QString m_settingsFailure;
    Gate m_requestGate;
    std::vector<PermissionKind> m_statusCalls;
    std::vector<PermissionKind> m_requestCalls;
    std::vector<PermissionKind> m_settingsCalls;
};

} // namespace belvane::test
