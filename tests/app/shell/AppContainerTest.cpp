// The composition root's choice of working folders and its refusals, none of
// which builds a service: the launch arguments, the private test folders in
// the shared temporary folder, a file where a folder must be, and the lock
// that keeps a second instance off the folders.
#include "BelvaneApp/shell/AppContainer.h"
#include "BelvaneApp/shell/InstanceLock.h"
#include "BelvaneApp/shell/StartupError.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "tests/app/support/ReadinessPipe.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/RowNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace belvane {
namespace {

// Fixed, so that the rows can spell out the folder name derived from it.
constexpr qint64 kProcess = 4711;

// The folder expected when no flag selects a temporary one. It is read from the same environment
// as the code under test, so it follows XDG_DATA_HOME when that is set.
QString dataFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Belvane"));
}

struct FolderCase {
    const char* name;
    QStringList arguments;
    // Relative to the temporary folder; empty: the user's data folder.
    QString folder;
};

using test::PrintTo;

class ResolveDirectoriesTest : public testing::TestWithParam<FolderCase> {};

// A flag counts only as a whole argument in its exact case: --ui-testing=1 and
// --Release-Smoke-Test both fall through to the user's data folder. When both flags are present,
// --ui-testing wins in either order.
TEST_P(ResolveDirectoriesTest, ChoosesTheFolderByWholeArguments)
{
    const QString temporary = test::scratchDirectory(QStringLiteral("resolve-") + QString::fromLatin1(GetParam().name));
    const AppDirectories directories = AppContainer::resolveDirectories(GetParam().arguments, kProcess, temporary);
    const QString expected = GetParam().folder.isEmpty() ? dataFolder() : temporary + QLatin1Char('/') + GetParam().folder;
    EXPECT_EQ(directories.applicationSupport(), expected);
    EXPECT_EQ(directories.recordings(), expected + QStringLiteral("/Recordings"));
    for (const QString& folder : {directories.applicationSupport(), directories.recordings(), directories.exports(),
                                  directories.recovery()}) {
        // lstat does not follow links, so a link standing in for one of the folders would fail the
        // directory check instead of passing as its target.
        struct stat status = {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0) << folder.toStdString();
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // The mask keeps the nine permission bits; 0700 leaves group and others without any
        // access, and the rule holds for the subfolders as well as for the base.
        EXPECT_EQ(status.st_mode & 0777, 0700U) << folder.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ResolveDirectoriesTest,
    testing::Values(
        FolderCase{"uiTesting", {QStringLiteral("belvane"), QStringLiteral("--ui-testing")}, QStringLiteral("BelvaneUITests-4711")},
        FolderCase{"smokeTest", {QStringLiteral("belvane"), QStringLiteral("--release-smoke-test")},
                   QStringLiteral("BelvaneReleaseSmoke")},
        FolderCase{"uiTestingWinsAfter",
                   {QStringLiteral("belvane"), QStringLiteral("--release-smoke-test"), QStringLiteral("--ui-testing")},
                   QStringLiteral("BelvaneUITests-4711")},
        FolderCase{"uiTestingWinsBefore",
                   {QStringLiteral("belvane"), QStringLiteral("--ui-testing"), QStringLiteral("--release-smoke-test")},
                   QStringLiteral("BelvaneUITests-4711")},
        FolderCase{"flagWithValue", {QStringLiteral("belvane"), QStringLiteral("--ui-testing=1")}, QString()},
        FolderCase{"flagInOtherCase", {QStringLiteral("belvane"), QStringLiteral("--Release-Smoke-Test")}, QString()},
        FolderCase{"noArguments", {}, QString()}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// The process number is part of the folder name, so two runs that share a temporary folder do not
// share their recordings.
TEST(ResolveDirectoriesTest, TwoUiTestProcessesWorkApart)
{
    const QString temporary = test::scratchDirectory(QStringLiteral("resolve-two"));
    const QStringList arguments{QStringLiteral("--ui-testing")};
    EXPECT_NE(AppContainer::resolveDirectories(arguments, 100, temporary).applicationSupport(),
              AppContainer::resolveDirectories(arguments, 101, temporary).applicationSupport());
}

// A folder in the temporary folder that this user does not own outright.
enum class Planted { linkToFolder, linkToNothing, otherUsersFolder };

// The folder must be the name that the argument makes the container choose; otherwise the planted
// entry would not be in its way and the start would succeed.
struct PlantedCase {
    const char* name;
    Planted planted;
    QString argument;
    QString folder;
};

class UnsafeWorkingFolderTest : public testing::TestWithParam<PlantedCase> {};

TEST_P(UnsafeWorkingFolderTest, RefusesToStartAndTouchesNothingThere)
{
    const PlantedCase& row = GetParam();
    const QString temporary = test::scratchDirectory(QStringLiteral("unsafe-") + QString::fromLatin1(row.name));
    const QString planted = temporary + QLatin1Char('/') + row.folder;
    // The target of both kinds of link. Anything that turns up here was written through the link.
    const QString elsewhere = temporary + QStringLiteral("/elsewhere");
    switch (row.planted) {
    // Here the target exists, so a container that followed the link would find a usable folder and
    // build its subfolders in it.
    case Planted::linkToFolder:
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_TRUE(QFile::link(elsewhere, planted));
        break;
    // Here nothing exists at the target. A plain existence check follows links and would report
    // the name as free, so this row needs the link itself to be noticed.
    case Planted::linkToNothing:
        ASSERT_TRUE(QFile::link(elsewhere, planted));
        break;
    case Planted::otherUsersFolder:
        // Giving a folder away takes root rights, so for an ordinary user this row is skipped
        // rather than failed.
        if (::geteuid() != 0)
            GTEST_SKIP() << "handing a folder to another user needs root";
        ASSERT_TRUE(QDir().mkpath(planted));
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
        break;
    }
    // Gives the container somewhere to announce itself, so that the empty read below means
    // something.
    test::ReadinessPipe readiness;

    const AppContainer container(AppLaunch{{row.argument}, kProcess, temporary, readiness.writeEnd()});

    EXPECT_EQ(container.model(), nullptr);
    ASSERT_TRUE(container.startupError());
    // The message must name the planted path itself, not the place a link leads to.
    EXPECT_EQ(container.startupError()->toStdString(),
              StartupError(StartupError::Kind::unsafeWorkingFolder, planted).description().toStdString());
    EXPECT_TRUE(container.startupError()->contains(QStringLiteral("ist kein eigener Ordner dieses Benutzers")));
    EXPECT_EQ(readiness.read(), "");
    EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/Recordings")));
    // This path is resolved through a link, so for smokeLinkToFolder and uiLinkToFolder it also
    // shows that no lock file landed in the target.
    EXPECT_FALSE(QFileInfo::exists(planted + QLatin1Char('/') + InstanceLock::fileName()));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnsafeWorkingFolderTest,
    testing::Values(PlantedCase{"smokeLinkToFolder", Planted::linkToFolder, QStringLiteral("--release-smoke-test"),
                                QStringLiteral("BelvaneReleaseSmoke")},
                    PlantedCase{"smokeLinkToNothing", Planted::linkToNothing, QStringLiteral("--release-smoke-test"),
                                QStringLiteral("BelvaneReleaseSmoke")},
                    PlantedCase{"smokeOtherUser", Planted::otherUsersFolder, QStringLiteral("--release-smoke-test"),
                                QStringLiteral("BelvaneReleaseSmoke")},
                    PlantedCase{"uiLinkToFolder", Planted::linkToFolder, QStringLiteral("--ui-testing"),
                                QStringLiteral("BelvaneUITests-4711")},
                    PlantedCase{"uiOtherUser", Planted::otherUsersFolder, QStringLiteral("--ui-testing"),
                                QStringLiteral("BelvaneUITests-4711")}),
    [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// The counterpart to the refusals: a real folder that belongs to this user is accepted, and its
// mode is tightened.
TEST(UnsafeWorkingFolderTest, OwnFolderWithLooseModeIsMadePrivate)
{
    const QString temporary = test::scratchDirectory(QStringLiteral("loose-mode"));
    const QString folder = temporary + QStringLiteral("/BelvaneReleaseSmoke");
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0777), 0);
    // mkdir's mode is reduced by the umask, with 022 to 0755 for instance; chmod is not, so the
    // folder really starts out open to everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    // The returned folders do not matter here; the test looks at what the call does to the mode on
    // disk.
    AppContainer::resolveDirectories({QStringLiteral("--release-smoke-test")}, kProcess, temporary);
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::WriteOther | QFile::ReadOther | QFile::WriteGroup),
              QFile::Permissions());
}

struct BlockedCase {
    const char* name;
    // A plain file at this path, relative to the temporary folder.
    QString file;
};

class AppContainerFailureTest : public testing::TestWithParam<BlockedCase> {};

TEST_P(AppContainerFailureTest, AFileWhereAFolderMustBeIsRecordedWithItsGermanText)
{
    const QString temporary = test::scratchDirectory(QStringLiteral("file-for-folder-") + QString::fromLatin1(GetParam().name));
    const QString blocked = temporary + QLatin1Char('/') + GetParam().file;
    // Makes only the parent of the blocked path. For base that is the scratch folder, which
    // already exists; for the other two it is BelvaneReleaseSmoke, so the start gets past the base
    // folder before it fails.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocked).path()));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    test::ReadinessPipe readiness;

    const AppContainer container(
        AppLaunch{{QStringLiteral("--release-smoke-test")}, kProcess, temporary, readiness.writeEnd()});

    EXPECT_EQ(container.model(), nullptr);
    ASSERT_TRUE(container.startupError());
    // The blocked path itself is named: for the recovery row that is the Recovery entry and not
    // the base folder above it.
    EXPECT_EQ(container.startupError()->toStdString(),
              QStringLiteral("Ein Teil des Pfads „%1“ ist kein Ordner.").arg(blocked).toStdString());
    EXPECT_EQ(readiness.read(), "") << "no readiness line after a failure";
    EXPECT_FALSE(QFileInfo::exists(temporary + QStringLiteral("/BelvaneReleaseSmoke/") + InstanceLock::fileName()))
        << "the lock comes after the folders";
}

// One row blocks the base folder and two block subfolders, so the failure is met at different
// points of the folder set-up and must read the same each time.
INSTANTIATE_TEST_SUITE_P(Files, AppContainerFailureTest,
                         testing::Values(BlockedCase{"base", QStringLiteral("BelvaneReleaseSmoke")},
                                         BlockedCase{"recordings", QStringLiteral("BelvaneReleaseSmoke/Recordings")},
                                         BlockedCase{"recovery", QStringLiteral("BelvaneReleaseSmoke/Recovery")}),
                         [](const testing::TestParamInfo<BlockedCase>& info) { return std::string(info.param.name); });

TEST(InstanceLockTest, ASecondHolderIsRefusedUntilTheFirstLetsGo)
{
    const QString folder = test::scratchDirectory(QStringLiteral("instance-lock"));
    // An optional lets the test end the first lock early through reset, with the folder still in
    // place.
    std::optional<InstanceLock> first(std::in_place, folder);
    // FAIL is reached only if the constructor returns. Another type of exception is not caught
    // here, and GoogleTest reports it as a failure too.
    try {
        InstanceLock second(folder);
        FAIL() << "a second lock on the same folder";
    } catch (const StartupError& error) {
        EXPECT_EQ(error.kind(), StartupError::Kind::alreadyRunning);
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Belvane läuft bereits.")));
    }
    first.reset();
    // This lock lasts only for the statement, so nothing holds the folder when the file is
    // examined next.
    EXPECT_NO_THROW(InstanceLock again(folder));
    // The lock file stays on disk after its holders are gone. Qt reports the owner's bits and the
    // current user's bits separately, so mode 0600 appears as four flags.
    EXPECT_EQ(QFile::permissions(folder + QLatin1Char('/') + InstanceLock::fileName()),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST(InstanceLockTest, ALinkInPlaceOfTheLockFileIsNotFollowed)
{
    const QString folder = test::scratchDirectory(QStringLiteral("instance-lock-link"));
    const QString target = folder + QStringLiteral("/target");
    // The target is never created by the test, so opening the lock file with creation through the
    // link would bring it into being.
    ASSERT_TRUE(QFile::link(target, folder + QLatin1Char('/') + InstanceLock::fileName()));
    try {
        InstanceLock lock(folder);
        FAIL() << "locked through a link";
    } catch (const StartupError& error) {
        // A different kind from alreadyRunning: no other instance holds the folder, the lock file
        // just cannot be opened in the required way.
        EXPECT_EQ(error.kind(), StartupError::Kind::lockUnavailable);
        EXPECT_TRUE(error.description().contains(folder));
    }
    // Shows that the refusal came before anything was created at the far end of the link.
    EXPECT_FALSE(QFileInfo::exists(target));
}

} // namespace
} // namespace belvane
