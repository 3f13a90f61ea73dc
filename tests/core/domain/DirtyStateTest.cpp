/*
 * Drives three revision counters through changes, persisting, reset and wraparound. The
 * constructor takes the persisted, current and session revisions; a state is dirty when the first
 * two differ, whatever the session counter says. ProjectRevisionToken pairs a document id with the
 * current revision, so markChanged outdates it and markSessionChanged does not.
 */
#include "BelvaneCore/domain/DirtyState.h"
#include "BelvaneCore/domain/ProjectRevisionToken.h"

#include <gtest/gtest.h>

#include <limits>

namespace belvane {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(DirtyStateTest, ChangesPersistAndSessionChangesFollowTheCounters)
{
    DirtyState state(0, 0, 0);
    EXPECT_FALSE(state.isDirty());

    state.markSessionChanged();
    EXPECT_FALSE(state.isDirty());
    EXPECT_EQ(state, DirtyState(0, 0, 1));

    state.markChanged();
    EXPECT_TRUE(state.isDirty());
    EXPECT_EQ(state, DirtyState(0, 1, 1));

    // Persisting copies the current revision into the persisted one and leaves the session counter
    // alone.
    state.markPersisted();
    EXPECT_FALSE(state.isDirty());
    EXPECT_EQ(state, DirtyState(1, 1, 1));
}

TEST(DirtyStateTest, ResetAfterChangesEqualsTheStartingState)
{
    DirtyState state(4, 9, 12);
    state.markChanged();
    state.reset();
    EXPECT_EQ(state, DirtyState(0, 0, 0));
}

// Plain signed overflow is undefined in C++, so the step from kMax to kMin needs wrapping
// arithmetic. Dirtiness must test for inequality: kMin against a persisted 0 is dirty although it
// is the smaller number.
TEST(DirtyStateTest, CountersWrapFromTheLargestToTheSmallestValue)
{
    DirtyState state(0, kMax, kMax);
    state.markChanged();
    state.markSessionChanged();
    EXPECT_EQ(state.currentRevision, kMin);
    EXPECT_EQ(state.sessionRevision, kMin);
    EXPECT_TRUE(state.isDirty());

    // The current revision wraps onto the persisted kMin, so the two match again.
    DirtyState persistedAtWrap(kMin, kMax, 0);
    persistedAtWrap.markChanged();
    EXPECT_FALSE(persistedAtWrap.isDirty());

    DirtyState fromMin(0, kMin, -1);
    fromMin.markChanged();
    fromMin.markSessionChanged();
    EXPECT_EQ(fromMin, DirtyState(0, kMin + 1, 0));
}

TEST(DirtyStateTest, EqualityComparesEveryCounter)
{
    EXPECT_NE(DirtyState(1, 2, 3), DirtyState(0, 2, 3));
    EXPECT_NE(DirtyState(1, 2, 3), DirtyState(1, 0, 3));
    EXPECT_NE(DirtyState(1, 2, 3), DirtyState(1, 2, 0));
}

TEST(ProjectRevisionTokenTest, TokenFollowsTheExportRevisionOnly)
{
    const QUuid document = QUuid::createUuid();
    EXPECT_NE(ProjectRevisionToken(document, 3), ProjectRevisionToken(document, 4));
    EXPECT_NE(ProjectRevisionToken(document, 3), ProjectRevisionToken(QUuid::createUuid(), 3));

    DirtyState state(0, 5, 0);
    const ProjectRevisionToken before(document, state.currentRevision);
    state.markSessionChanged();
    EXPECT_EQ(before, ProjectRevisionToken(document, state.currentRevision));
    state.markChanged();
    EXPECT_NE(before, ProjectRevisionToken(document, state.currentRevision));
}

} // namespace
} // namespace belvane
