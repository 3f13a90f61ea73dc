/*
 * Checks the test a running task makes to learn whether its result is still wanted: the owner must
 * live, no stop may be requested, and any added condition must hold.
 */
#include "BelvaneApp/viewmodel/TaskCurrency.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <optional>

namespace belvane::test {
namespace {

struct Owner : QObject {
    std::optional<int> activeID;
    bool open = true;
    bool isOpen(int) const { return open; }
};

using Currency = TaskCurrency<Owner>;

TEST(TaskCurrency, endsWithTheOwnerTheStopOrTheOperation)
{
    auto owner = std::make_unique<Owner>();
    owner->activeID = 1;
    std::stop_source stop;
    const Currency alive(owner.get());
    const Currency running(owner.get(), stop.get_token());
    // Built on the running check, so it needs the stored id to be 1 as well as no stop. The id
    // changing to 2 ends it alone.
    const Currency owned = running.whileStored(&Owner::activeID, 1);
    const Currency checked = alive.whileHolds(&Owner::isOpen, 7);
    EXPECT_TRUE(alive() && running() && owned() && checked());

    owner->open = false;
    EXPECT_FALSE(checked());
    owner->activeID = 2;
    EXPECT_FALSE(owned());
    EXPECT_TRUE(running());
    stop.request_stop();
    EXPECT_FALSE(running());
    EXPECT_TRUE(alive());
    // The check outlives its owner and must notice the destruction instead of reading through a
    // dead pointer.
    owner.reset();
    EXPECT_FALSE(alive());
}

TEST(TaskCurrency, aStopThrowsWhereTheFlowReportsIt)
{
    Owner owner;
    std::stop_source stop;
    const Currency current(&owner, stop.get_token(), Currency::OnStop::throwCancelled);
    EXPECT_TRUE(current());
    stop.request_stop();
    EXPECT_THROW(current(), Cancelled);
}

} // namespace
} // namespace belvane::test
