/*
 * Stands in for project recovery with one snapshot and one list of takes in memory. Calls are
 * recorded on entry, so a test sees them even while they wait or when they fail. Scripted results
 * are consumed before any data changes, so an error leaves the snapshot and the takes as they
 * were.
 */
#include "tests/support/fakes/FakeProjectRecovery.h"

#include "BelvaneCore/concurrency/Cancelled.h"

#include <algorithm>
#include <iterator>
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
    // Taken after the gate, so an error pushed while the call waits still applies.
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
    // An open gate returns without looking at the stop, so it is checked here before takes are
    // erased.
    throwIfCancelled(stop);
    m_cleanResults.next();
    // As on disk: a take that is not kept goes with the other orphans.
    std::erase_if(m_takes, [&](const RecoveredTake& take) { return !m_cleanCalls.back().contains(take.fileName); });
}

QCoro::Task<std::vector<RecoveredTake>> FakeProjectRecovery::findRecoveredTakes(QSet<QString> keeping,
                                                                               std::stop_token stop)
{
    m_findCalls.push_back(keeping);
    throwIfCancelled(stop);
    m_findResults.next();
    std::vector<RecoveredTake> found;
    // With takes a, b, c and keeping {b}, this returns a, c in that order and leaves m_takes
    // unchanged.
    std::copy_if(m_takes.begin(), m_takes.end(), std::back_inserter(found),
                 [&](const RecoveredTake& take) { return !keeping.contains(take.fileName); });
    co_return found;
}

QCoro::Task<> FakeProjectRecovery::finishRecoveredTake(QString fileName)
{
    m_finishCalls.push_back(fileName);
    m_finishResults.next();
    // An unknown name erases nothing and still succeeds.
    std::erase_if(m_takes, [&](const RecoveredTake& take) { return take.fileName == fileName; });
    co_return;
}

QCoro::Task<> FakeProjectRecovery::removeRecoveredTake(QString fileName)
{
    m_removeCalls.push_back(fileName);
    m_removeResults.next();
    std::erase_if(m_takes, [&](const RecoveredTake& take) { return take.fileName == fileName; });
    co_return;
}

} // namespace belvane::test
