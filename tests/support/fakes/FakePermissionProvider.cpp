/*
 * Answers from two tables, the current states and the prepared answers; request() copies an answer
 * into the states, so status() reports it afterwards.
 */
#include "tests/support/fakes/FakePermissionProvider.h"

#include <stdexcept>

namespace belvane::test {

QCoro::Task<PermissionState> FakePermissionProvider::status(PermissionKind kind)
{
    m_statusCalls.push_back(kind);
    co_return state(kind);
}

QCoro::Task<PermissionState> FakePermissionProvider::request(PermissionKind kind)
{
    m_requestCalls.push_back(kind);
    co_await m_requestGate.pass({});
    // Looked up after the wait, so a test can still choose the answer while the request is held.
    const PermissionState answer = m_answers.value(kind, PermissionState::granted);
    m_states.insert(kind, answer);
    co_return answer;
}

QCoro::Task<> FakePermissionProvider::openSystemSettings(PermissionKind kind)
{
    m_settingsCalls.push_back(kind);
    // An empty message means success; the call is recorded either way.
    if (!m_settingsFailure.isEmpty())
        throw std::runtime_error(m_settingsFailure.toStdString());
    co_return;
}

PermissionState FakePermissionProvider::state(PermissionKind kind) const
{
    return m_states.value(kind, PermissionState::notDetermined);
}

} // namespace belvane::test
