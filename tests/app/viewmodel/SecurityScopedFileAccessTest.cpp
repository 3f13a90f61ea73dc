/*
 * Follows the lifetime of access to one file through a fake scope that counts starts and stops.
 * Access starts in the constructor and stops when the last shared holder is gone, and only if the
 * start succeeded.
 */
#include "BelvaneApp/viewmodel/PendingProjectAction.h"
#include "BelvaneApp/viewmodel/SecurityScopedFileAccess.h"
#include "tests/app/support/FakeSecurityScope.h"

#include <gtest/gtest.h>

#include <optional>

namespace belvane::test {
namespace {

const QUrl songURL = QUrl::fromLocalFile(QStringLiteral("/music/song.mp3"));

TEST(SecurityScopedFileAccessTest, StopsOnceWhenTheLastHolderLetsGo)
{
    auto scope = std::make_shared<FakeSecurityScope>();
    auto access = std::make_shared<SecurityScopedFileAccess>(songURL, scope);
    EXPECT_TRUE(access->didStartAccessing());
    EXPECT_EQ(scope->starts(songURL), 1);

    std::shared_ptr<SecurityScopedFileAccess> secondHolder = access;
    access.reset();
    EXPECT_EQ(scope->stops(songURL), 0);
    secondHolder.reset();
    EXPECT_EQ(scope->stops(songURL), 1);
}

TEST(SecurityScopedFileAccessTest, FailedStartNeverStops)
{
    auto scope = std::make_shared<FakeSecurityScope>();
    // Must come before the access is built, because the constructor already makes the attempt.
    scope->setStartSucceeds(false);
    {
        SecurityScopedFileAccess access(songURL, scope);
        EXPECT_FALSE(access.didStartAccessing());
    }
    // The attempt itself is counted although it failed; only the stop is left out.
    EXPECT_EQ(scope->starts(songURL), 1);
    EXPECT_EQ(scope->stops(songURL), 0);
}

TEST(SecurityScopedFileAccessTest, WithoutScopeNothingIsStarted)
{
    SecurityScopedFileAccess access(songURL);
    EXPECT_FALSE(access.didStartAccessing());
    EXPECT_EQ(access.url(), songURL);
}

TEST(SecurityScopedFileAccessTest, WaitingFileKeepsAccessUntilActionAndPendingHolderAreCleared)
{
    auto scope = std::make_shared<FakeSecurityScope>();
    auto access = std::make_shared<SecurityScopedFileAccess>(songURL, scope);
    // Three holders exist now: the local pointer, the action and the pending one. Dropping the
    // first two leaves one access open, and it closes with the third.
    std::optional<PendingProjectAction> action = PendingProjectAction{PendingProjectAction::ReplaceFile{songURL, access}};
    std::shared_ptr<SecurityScopedFileAccess> pendingAccess = access;
    access.reset();

    action.reset();
    EXPECT_EQ(scope->open(songURL), 1);
    pendingAccess.reset();
    EXPECT_EQ(scope->open(songURL), 0);
}

} // namespace
} // namespace belvane::test
