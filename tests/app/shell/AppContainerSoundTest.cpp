// The composition root on the real services, in this process and as the
// program itself: the readiness line and nothing else on standard error, one
// instance per set of folders, and a start-up failure told in German.
#include "BelvaneApp/shell/AppContainer.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/shell/InstanceLock.h"
#include "BelvaneApp/shell/StartupError.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "tests/app/support/ReadinessPipe.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QtMessageGuard.h"
#include "tests/support/RunTask.h"
#include "tests/support/RowNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace belvane {
namespace {

using namespace std::chrono_literals;

// A fixed process number makes the folder name predictable: the rows with --ui-testing expect it
// as the suffix in "BelvaneUITests-4711".
constexpr qint64 kProcess = 4711;

struct ReadinessCase {
    const char* name;
    QStringList arguments;
    // Relative to the temporary directory. The session's Recordings folder is expected inside it.
    QString folder;
    bool writesMarker;
};

using test::PrintTo;

// Has no state of its own; it only carries the row to the test body.
class AppContainerReadinessTest : public testing::TestWithParam<ReadinessCase> {};

TEST_P(AppContainerReadinessTest, BuildsAnEmptySessionAndAnnouncesItOnlyForTheSmokeTest)
{
    const ReadinessCase& row = GetParam();
    // The name of the row keeps the directories apart. Two rows expect the same folder name below
    // theirs, and a second container on the same folders is refused.
    const QString temporary = test::scratchDirectory(QStringLiteral("container-") + QString::fromLatin1(row.name));
    // Declared before the container, so it is destroyed after it and the descriptor stays open for
    // the container's whole life.
    test::ReadinessPipe readiness;

    const AppContainer container(AppLaunch{row.arguments, kProcess, temporary, readiness.writeEnd()});

    // The streamed text is evaluated only when the assertion fails, so the error is dereferenced
    // only when there is one.
    ASSERT_FALSE(container.startupError()) << container.startupError()->toStdString();
    ASSERT_NE(container.model(), nullptr);
    EXPECT_EQ(readiness.read(), row.writesMarker ? "BELVANE_READY\n" : "");
    EXPECT_TRUE(QFileInfo(temporary + QLatin1Char('/') + row.folder + QStringLiteral("/Recordings")).isDir());

    const EditorViewModel& model = *container.model();
    EXPECT_FALSE(model.project().document());
    EXPECT_FALSE(model.project().selection());
    EXPECT_FALSE(model.alert());
    EXPECT_FALSE(model.pendingProjectAction());
    EXPECT_TRUE(model.recording().recordingState().is<RecordingState::Idle>());
    EXPECT_EQ(model.project().dirtyState(), (DirtyState{0, 0, 0}));
    EXPECT_EQ(model.project().exportConfiguration(), ExportConfiguration::standard());
    EXPECT_FALSE(model.exports().isExporting() || model.isImporting() || model.analysis().isAnalyzing() || model.preview().isPlaying());
}

// The row with both flags shows that they act independently: --ui-testing picks the folder,
// --release-smoke-test still adds the marker. The row names become part of the test names, so they
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Arguments, AppContainerReadinessTest,
    testing::Values(ReadinessCase{"smokeTest", {QStringLiteral("--release-smoke-test")}, QStringLiteral("BelvaneReleaseSmoke"), true},
                    ReadinessCase{"uiTesting", {QStringLiteral("--ui-testing")}, QStringLiteral("BelvaneUITests-4711"), false},
                    ReadinessCase{"both",
                                  {QStringLiteral("--ui-testing"), QStringLiteral("--release-smoke-test")},
                                  QStringLiteral("BelvaneUITests-4711"),
                                  true}),
    [](const testing::TestParamInfo<ReadinessCase>& info) { return std::string(info.param.name); });

TEST(AppContainerBackgroundTest, TheBackgroundWorkStartsAfterTheContainerIsBuiltAndFinishes)
{
    // PULSE_SERVER tells the PulseAudio client which server to use. Without it the real services
    // would turn to the user's own sound server.
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    const QString temporary = test::scratchDirectory(QStringLiteral("container-background"));
    test::ReadinessPipe readiness;
    const AppContainer container(
        AppLaunch{{AppContainer::releaseSmokeTestArgument()}, kProcess, temporary, readiness.writeEnd()});
    ASSERT_NE(container.model(), nullptr);
    EditorViewModel& model = *container.model();
    EXPECT_EQ(readiness.read(), "BELVANE_READY\n");
    // These two checks must stand before the join. The loading flag is already set while the
    // permission list is still empty, and both have changed once the tasks are done.
    EXPECT_TRUE(model.devices().permissionStates().empty()) << "nothing has run before the container returned";
    EXPECT_TRUE(model.devices().isLoadingInputDevices());

    // Runs the background tasks to their end, so the checks after it see a settled state and need
    // no waiting time.
    test::runTask(model.joinBackgroundTasks());
    EXPECT_FALSE(model.devices().isLoadingInputDevices());
    EXPECT_FALSE(model.devices().permissionStates().empty());
    EXPECT_FALSE(model.recovery().showsRecoveryPrompt()) << "a fresh folder holds no snapshot";
    EXPECT_FALSE(model.alert());
}

TEST(AppContainerInstanceTest, ASecondContainerOnTheSameFoldersIsRefused)
{
    const QString temporary = test::scratchDirectory(QStringLiteral("container-second"));
    // The descriptor -1 is no open file, so the first and third containers have nowhere to
    // announce themselves. Only the second one's pipe is watched.
    const AppLaunch launch{{QStringLiteral("--release-smoke-test")}, kProcess, temporary, -1};
    // The optional lets the test destroy the first container in mid-scope, and std::in_place
    // builds it right there without a move.
    std::optional<AppContainer> first(std::in_place, launch);
    ASSERT_NE(first->model(), nullptr);

    test::ReadinessPipe readiness;
    // The copy differs from the first launch in its descriptor alone, so the refusal can only come
    // from the shared folders.
    AppLaunch secondLaunch = launch;
    secondLaunch.diagnosticsDescriptor = readiness.writeEnd();
    const AppContainer second(secondLaunch);
    EXPECT_EQ(second.model(), nullptr);
    ASSERT_TRUE(second.startupError());
    EXPECT_EQ(second.startupError()->toStdString(), StartupError(StartupError::Kind::alreadyRunning, {}).description().toStdString());
    EXPECT_EQ(readiness.read(), "");

    // Destroying the first container frees the folders. The refused second one is still alive when
    // the third is built, so a refused container must not keep a claim on them.
    first.reset();
    const AppContainer third(launch);
    EXPECT_NE(third.model(), nullptr) << "the folders are free again";
}

// The program, started with its own temporary, data, cache and settings folders.
struct Program {
    // Root of the folders that run() hands to the program.
    QString home;
    // Further variables for the program, as NAME=value.
    QStringList environment;

    explicit Program(const QString& name)
        : home(test::scratchDirectory(name))
    {
    }

    // The value run() passes as TMPDIR. Tests that place a lock or a file there before the start
    // rely on both being the same path.
    QString temporary() const { return home + QStringLiteral("/tmp"); }

    // `terminateAfter`: seconds after which the program gets SIGTERM (0: never).
    test::ChildProcessResult run(const QStringList& arguments, bool graphical = true, int terminateAfter = 0) const
    {
        // An existing folder is no error for mkpath, so one Program can be run several times on
        // the same folders.
        for (const char* folder : {"/tmp", "/data", "/cache", "/config"})
            QDir().mkpath(home + QLatin1String(folder));
        // Arguments for env, whose order is fixed: first the -u options that drop inherited
        // variables, then NAME=value pairs, then the program. A variable dropped here can still be
        // set again by a later pair, as the tests do with QT_LOGGING_RULES.
        QStringList command{QStringLiteral("-u"), QStringLiteral("DISPLAY"), QStringLiteral("-u"),
                            QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("-u"), QStringLiteral("QT_QPA_PLATFORM"),
                            QStringLiteral("-u"), QStringLiteral("QT_LOGGING_RULES"),
                            QStringLiteral("TMPDIR=") + temporary(),
                            QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/data"),
                            QStringLiteral("XDG_CACHE_HOME=") + home + QStringLiteral("/cache"),
                            QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/config"),
                            QStringLiteral(BELVANE_PROGRAM)};
        // At this point the program's path is the last element. Pairs go in front of it, because
        // env passes whatever follows the path on to the program as arguments.
        for (const QString& variable : environment)
            command.insert(command.size() - 1, variable);
        // The offscreen platform needs no display. Without it, and with DISPLAY and
        // WAYLAND_DISPLAY dropped, the program finds no graphical session.
        if (graphical)
            command.insert(command.size() - 1, QStringLiteral("QT_QPA_PLATFORM=offscreen"));
        // Has to follow the insertions above, which count on the program's path being last.
        command.append(arguments);
        if (terminateAfter > 0) {
            command.prepend(QStringLiteral("env"));
            // With 3 seconds the full call reads "timeout --preserve-status -s TERM 3 env -u
            // DISPLAY …". Without --preserve-status, timeout would report its own code 124 instead
            // of the program's exit code.
            command = QStringList{QStringLiteral("--preserve-status"), QStringLiteral("-s"), QStringLiteral("TERM"),
                                  QString::number(terminateAfter)}
                      + command;
            return test::runChildProcess(QStringLiteral("timeout"), command, 60s);
        }
        return test::runChildProcess(QStringLiteral("env"), command, 60s);
    }
};

TEST(BelvaneProgramTest, SmokeTestWritesOnlyTheReadinessLine)
{
    // The child inherits this variable, since run() drops only the display and Qt variables it
    // names.
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    const Program program(QStringLiteral("program-smoke"));
    const test::ChildProcessResult result = program.run({QStringLiteral("--release-smoke-test")});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    // The whole text is compared, so a single stray warning from Qt or a library fails the test.
    EXPECT_EQ(result.standardError.toStdString(), "BELVANE_READY\n");
    EXPECT_EQ(result.standardOutput.toStdString(), "");
    EXPECT_TRUE(QFileInfo(program.temporary() + QStringLiteral("/BelvaneReleaseSmoke/Recovery")).isDir());
    EXPECT_FALSE(QFileInfo::exists(program.home + QStringLiteral("/data/Belvane"))) << "the user's folders stay untouched";
}

// A first start under a home at 0755 with no ~/.config: the program makes
// its own settings folder and the missing ~/.config private, and leaves the
// home's mode as it was.
TEST(BelvaneProgramTest, AFirstStartLeavesTheHomesModeAlone)
{
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    const QString home = test::scratchDirectory(QStringLiteral("program-fresh-home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/tmp")));
    // Set explicitly, so that the mode compared at the end does not depend on the umask or on how
    // the directory was made.
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0755), 0);
    // Program::run() would set the XDG folders. Here they are dropped, so the program has to fall
    // back to the places below HOME, such as ~/.config.
    const test::ChildProcessResult result = test::runChildProcess(
        QStringLiteral("env"),
        {QStringLiteral("-u"), QStringLiteral("DISPLAY"), QStringLiteral("-u"), QStringLiteral("WAYLAND_DISPLAY"),
         QStringLiteral("-u"), QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("-u"), QStringLiteral("XDG_DATA_HOME"),
         QStringLiteral("-u"), QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("HOME=") + home,
         QStringLiteral("TMPDIR=") + home + QStringLiteral("/tmp"), QStringLiteral("QT_QPA_PLATFORM=offscreen"),
         QStringLiteral(BELVANE_PROGRAM), QStringLiteral("--release-smoke-test")},
        60s);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput.toStdString();
    EXPECT_EQ(result.standardError.toStdString(), "BELVANE_READY\n");
    // The mask 07777 strips the file type and keeps the permission bits. A missing path yields 0,
    // which matches none of the expected modes, so a folder that was never made fails as well.
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0U;
    };
    EXPECT_EQ(modeOf(home), 0755U) << "the home";
    EXPECT_EQ(modeOf(home + QStringLiteral("/.config")), 0700U);
    EXPECT_EQ(modeOf(home + QStringLiteral("/.config/Belvane")), 0700U);
}

TEST(BelvaneProgramTest, WithoutTheFlagItShowsItsWindowUntilTheSessionEnds)
{
    const Program program(QStringLiteral("program-plain"));
    // The window stays until the session's end signal, which ends the program cleanly.
    const test::ChildProcessResult result = program.run({}, true, 3);
    ASSERT_TRUE(result.finished);
    // The program's own code, passed on by timeout. If SIGTERM had killed it outright, this would
    // be 128 + 15 = 143.
    EXPECT_EQ(result.exitCode, 0);
    // Qt's messages reach standard error; the test platform's own are all it may say.
    for (const QString& line : QString::fromLocal8Bit(result.standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(test::QtMessageGuard::isKnownHarmless(line)) << line.toStdString();
    EXPECT_EQ(result.standardOutput.toStdString(), "");
    // Without a flag the session lives in the data folder under "Belvane", not in the temporary
    // one.
    EXPECT_TRUE(QFileInfo(program.home + QStringLiteral("/data/Belvane/Recordings")).isDir());
}

// Qt writes its messages as usual, filtered by QT_LOGGING_RULES; only the
// smoke test keeps its standard error to the readiness line.
TEST(BelvaneProgramTest, QtsMessagesReachStandardErrorButInTheSmokeTest)
{
    // Not const, because the variables change between the runs.
    Program program(QStringLiteral("program-messages"));
    // Qt reports in this category while it loads the platform plugin.
    program.environment = {QStringLiteral("QT_LOGGING_RULES=qt.core.plugin.factoryloader.debug=true")};
    const test::ChildProcessResult plain = program.run({}, true, 3);
    ASSERT_TRUE(plain.finished);
    EXPECT_TRUE(plain.standardError.contains("qt.core.plugin.factoryloader: ")) << plain.standardError.toStdString();

    // The debug rule is still in force for this run, so Qt has messages to write and the smoke
    // test must hold them back.
    const test::ChildProcessResult smoke = program.run({QStringLiteral("--release-smoke-test")});
    ASSERT_TRUE(smoke.finished);
    EXPECT_EQ(smoke.exitCode, 0);
    EXPECT_EQ(smoke.standardError.toStdString(), "BELVANE_READY\n");

    // Replaces the list, so the debug rule from the first two runs no longer applies.
    program.environment = {QStringLiteral("QT_LOGGING_RULES=*=false")};
    const test::ChildProcessResult silenced = program.run({}, true, 3);
    ASSERT_TRUE(silenced.finished);
    EXPECT_EQ(silenced.standardError.toStdString(), "") << "the rules silence every category";
}

TEST(BelvaneProgramTest, WithoutAGraphicalSessionItSaysSoInGerman)
{
    const Program program(QStringLiteral("program-headless"));
    // Passing false leaves out the offscreen platform, and run() has dropped both display
    // variables.
    const test::ChildProcessResult result = program.run({}, false);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    // The failure is told on standard output, and standard error stays empty even here.
    EXPECT_EQ(result.standardError.toStdString(), "");
    EXPECT_TRUE(QString::fromUtf8(result.standardOutput).contains(QStringLiteral("grafische Sitzung")));
}

TEST(BelvaneProgramTest, ASecondInstanceIsRefusedInGerman)
{
    const Program program(QStringLiteral("program-second"));
    // run() creates its folders only when it starts the program, but the lock is taken before that
    // and needs its folder now.
    ASSERT_TRUE(QDir().mkpath(program.temporary() + QStringLiteral("/BelvaneReleaseSmoke")));
    // Held by the test process while the child runs, so the refusal is tested across two
    // processes. It must stay in scope until the child has ended.
    const InstanceLock running(program.temporary() + QStringLiteral("/BelvaneReleaseSmoke"));

    const test::ChildProcessResult result = program.run({QStringLiteral("--release-smoke-test")});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError.toStdString(), "") << "no readiness line";
    EXPECT_EQ(result.standardOutput.toStdString(),
              (QStringLiteral("Belvane konnte nicht starten: ")
               + StartupError(StartupError::Kind::alreadyRunning, {}).description() + QLatin1Char('\n'))
                  .toStdString());
}

TEST(BelvaneProgramTest, AFileWhereItsFolderMustBeStopsTheStartInGerman)
{
    const Program program(QStringLiteral("program-file"));
    QDir().mkpath(program.temporary());
    // A plain file at the very path where the smoke test needs its folder. Opening it for writing
    // is enough to create it.
    QFile blocker(program.temporary() + QStringLiteral("/BelvaneReleaseSmoke"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const test::ChildProcessResult result = program.run({QStringLiteral("--release-smoke-test")});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError.toStdString(), "");
    // The expected path is made absolute and cleaned, so the whole message can be compared
    // literally.
    EXPECT_EQ(result.standardOutput.toStdString(),
              (QStringLiteral("Belvane konnte nicht starten: ")
               + QStringLiteral("Ein Teil des Pfads „%1“ ist kein Ordner.")
                     .arg(QDir::cleanPath(QFileInfo(blocker.fileName()).absoluteFilePath()))
               + QLatin1Char('\n'))
                  .toStdString());
}

} // namespace
} // namespace belvane
