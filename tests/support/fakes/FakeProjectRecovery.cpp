#include "tests/support/fakes/FakeProjectRecovery.h"

#include "BelvaneCore/concurrency/Cancelled.h"

#include <utility>

namespace belvane::test {

QCoro::Task<> FakeProjectRecovery::save(ProjectSnapshot snapshot)
{
    m_saveCalls.push_back(snapshot);
    co_await m_saveGate.pass({});
    m_saveResults.next();
    m_stored = std::move(snapshot);
}

QCoro::Task<std::optional<ProjectSnapshot>> FakeProjectRecovery::load()
{
    ++m_loadCalls;
    co_await m_loadGate.pass({});
    m_loadResults.next();
    std::optional<ProjectSnapshot> stored = m_stored;
    co_return stored;
}

QCoro::Task<> FakeProjectRecovery::clear()
{
    ++m_clearCalls;
    co_await m_clearGate.pass({});
    m_clearResults.next();
    m_stored.reset();
}

QCoro::Task<> FakeProjectRecovery::cleanOrphanedTemporaryFiles(QSet<QString> keeping,
                                                               std::stop_token stop)
{
    m_cleanCalls.push_back(std::move(keeping));
    co_await m_cleanGate.pass(stop);
    throwIfCancelled(stop);
    m_cleanResults.next();
}

} // namespace belvane::test
