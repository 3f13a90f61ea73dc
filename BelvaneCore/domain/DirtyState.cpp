/*
 * Tracks unsaved changes by comparing two revision counters instead of keeping a flag. From 3 and
 * 3, markChanged() gives 4 against 3, which is dirty, and markPersisted() copies the 4 across. The
 * session counter moves separately and never makes the state dirty.
 */
#include "BelvaneCore/domain/DirtyState.h"

namespace belvane {

namespace {

// Signed overflow is undefined; unsigned arithmetic wraps, and converting the
// result back is modular since C++20.
std::int64_t wrappingIncrement(std::int64_t value)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) + 1U);
}

} // namespace

DirtyState::DirtyState(std::int64_t lastPersistedRevision, std::int64_t currentRevision,
                       std::int64_t sessionRevision)
    : lastPersistedRevision(lastPersistedRevision)
    , currentRevision(currentRevision)
    , sessionRevision(sessionRevision)
{
}

bool DirtyState::isDirty() const
{
    // Tests for a difference, not for greater, so the state still reads as dirty when the counter
    // wraps from the largest value to the smallest.
    return currentRevision != lastPersistedRevision;
}

void DirtyState::markChanged()
{
    currentRevision = wrappingIncrement(currentRevision);
}

void DirtyState::markSessionChanged()
{
    sessionRevision = wrappingIncrement(sessionRevision);
}

void DirtyState::markPersisted()
{
    lastPersistedRevision = currentRevision;
}

void DirtyState::reset()
{
    lastPersistedRevision = 0;
    currentRevision = 0;
    sessionRevision = 0;
}

} // namespace belvane
