// "Im Dateimanager zeigen" on a private session bus: the card's button goes
// through the view model and the desktop revealer to a fake
// org.freedesktop.FileManager1, which must receive exactly one ShowItems call
// with the file's fully encoded URI; without a file manager, or with one that
// fails, the folder goes to a stand-in xdg-open, and when that fails too the
// user is told where the file is. The bus is dbus-run-session's own, so the
// test runs itself once more inside it.
#include "BelvaneApp/viewmodel/FileRevealer.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/panels/ExportResultView.h"
#include "tests/app/support/EditorViewModelTestAccess.h"
#include "tests/app/support/ViewTestEnvironment.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunTask.h"
#include "tests/support/fakes/FakeAudioCaptureSessionFactory.h"
#include "tests/support/fakes/FakeAudioDeviceProvider.h"
#include "tests/support/fakes/FakeAudioExporter.h"
#include "tests/support/fakes/FakeAudioImporter.h"
#include "tests/support/fakes/FakeAudioPreviewer.h"
#include "tests/support/fakes/FakePermissionProvider.h"
#include "tests/support/fakes/FakeProjectRecovery.h"
#include "tests/support/fakes/FakeWaveformAnalyzer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace belvane {
namespace {

using namespace std::chrono_literals;

// Clicks the reveal button of a real result card and follows the request out of the process, to a
// fake file manager on the bus or to a script standing in for the opener. The outer test sets this
// variable and starts the same binary again with a filter, while the other tests skip themselves
// when it is absent. Inside, a test sets up its desktop, plants an export, clicks, and then
// compares the recorded calls, the script's record and the alert. Bus names and PATH belong to the
// whole process, so each test has to put them back for the next.
constexpr char insideBus[] = "BELVANE_INSIDE_PRIVATE_BUS";

// The file manager as the bus sees it: it answers ShowItems and remembers the calls.
class FakeFileManager final : public QDBusVirtualObject {
public:
    // The two arguments of one ShowItems call, in the order of its signature.
    struct Call {
        QStringList uris;
        QString startupId;
    };

    // Declares the signature that handleMessage expects: an array of strings, then one string, and
    // no return value.
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
                              "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // False tells Qt that the message was not handled here. Such messages are not recorded, so
        // the list holds nothing but well-formed ShowItems calls.
        if (message.member() != QLatin1String("ShowItems") || message.arguments().size() != 2)
            return false;
        // Recorded before the answer and also when the answer is an error, so a test can tell a
        // refused request from one that never came.
        calls.push_back({message.arguments().at(0).toStringList(), message.arguments().at(1).toString()});
        // A virtual object has to send its own reply. Without one, a caller that waits for the
        // answer would run into its timeout.
        connection.send(fails ? message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                         QStringLiteral("cannot show"))
                              : message.createReply());
        return true;
    }

    std::vector<Call> calls;
    // Answers with an error, as a file manager that cannot show the file does.
    bool fails = false;
};

// The production revealer: the environment leaves it to the view model's default.
std::unique_ptr<EditorViewModel> makeViewModel()
{
    return std::make_unique<EditorViewModel>(
        std::make_shared<test::FakeAudioImporter>(), std::make_shared<test::FakeWaveformAnalyzer>(),
        std::make_shared<test::FakeAudioDeviceProvider>(), std::make_shared<test::FakePermissionProvider>(),
        std::make_shared<test::FakeAudioCaptureSessionFactory>(), std::make_shared<test::FakeAudioPreviewer>(),
        std::make_shared<test::FakeAudioExporter>(), std::make_shared<test::FakeProjectRecovery>(),
        QUrl::fromLocalFile(QStringLiteral("/data/Recordings/")));
}

TEST(RevealOnPrivateBus, TheCardShowsTheExportInTheFileManagerOverTheSessionBus)
{
    // In an ordinary run the session bus may be the user's own, where the fake must not take the
    // file manager's name.
    if (qEnvironmentVariableIsEmpty(insideBus))
        GTEST_SKIP() << "runs inside dbus-run-session (FileRevealerPrivateBusTest starts it)";
    test::useFixedViewLook();
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeFileManager fileManager;
    // The object comes before the name, so whoever finds the name on the bus also finds an object
    // that answers.
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    const std::unique_ptr<EditorViewModel> model = makeViewModel();
    EditorViewModel& vm = *model;
    // The name holds characters that a URI treats differently. The space must become %20 and the #
    // must become %23, since a bare # would begin a fragment and cut the path short. The & is
    // allowed in a path and stays.
    const QString file = QStringLiteral("/home/nutzer/Musik/Mein Ton #1 & mehr.m4r");
    EditorViewModelTestAccess::setLastExport(
        vm, ExportVerification(QUrl::fromLocalFile(file), 20.0, QStringLiteral("AAC-LC / MPEG-4"), 44100.0, 2, 256000, 1000, true));
    ExportResultView card(&vm, *vm.project().lastExport(), false, {});
    card.show();

    QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("export.reveal")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !fileManager.calls.empty(); }, 5s));
    // The wait ends at the first call. This round lets a second one that is already queued arrive,
    // so that the count of exactly 1 means something.
    QCoreApplication::processEvents();
    ASSERT_EQ(fileManager.calls.size(), 1U);
    EXPECT_EQ(fileManager.calls.front().uris,
              QStringList{QStringLiteral("file:///home/nutzer/Musik/Mein%20Ton%20%231%20&%20mehr.m4r")});
    EXPECT_EQ(fileManager.calls.front().startupId, QString());
    // Later tests use the same connection. A name left registered would give a file manager to the
    // rows that are meant to have none.
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

// With none, nobody owns the bus name. The other two both receive the call and differ only in
// their reply.
enum class FileManager { none, answers, fails };
// With fails, the script is found and runs but exits with 3. With missing, PATH holds no xdg-open
// at all.
enum class Opener { works, fails, missing };

// The outcome of one desktop. At most one of the two flags is true in a row, and both are false
// when the file manager showed the file.
struct FallbackCase {
    const char* name;
    FileManager fileManager;
    Opener opener;
    bool folderOpened;
    bool alerted;
};

// Puts PATH back after each row: xdg-open is a stand-in in a folder of its own.
class RevealFallbackOnPrivateBus : public testing::TestWithParam<FallbackCase> {
protected:
    // Done here because a failed ASSERT leaves the test body at once, while TearDown still runs.
    void TearDown() override { qputenv("PATH", m_path); }

    // Read when the fixture is built, before the body replaces PATH. Each row gets its own
    // fixture.
    QByteArray m_path = qgetenv("PATH");
};

TEST_P(RevealFallbackOnPrivateBus, TheFolderOpensOrTheUserLearnsWhereTheFileIs)
{
    if (qEnvironmentVariableIsEmpty(insideBus))
        GTEST_SKIP() << "runs inside dbus-run-session (FileRevealerPrivateBusTest starts it)";
    const FallbackCase& row = GetParam();
    test::useFixedViewLook();
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeFileManager fileManager;
    fileManager.fails = row.fileManager == FileManager::fails;
    if (row.fileManager != FileManager::none) {
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }
    QTemporaryDir bin;
    // The folder is new for each row, so a record found in it can only come from this row's
    // script.
    const QString record = bin.filePath(QStringLiteral("opened"));
    if (row.opener != Opener::missing) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // xdg-open's own answer for "no program for this kind of file" is 3.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\n"
                     + (row.opener == Opener::works ? "exit 0\n" : "exit 3\n"));
        // Closed before the click: this writes out the buffered text, and Linux refuses to execute
        // a file that is still open for writing.
        script.close();
        // A new file has no execute permission, and a search along PATH passes over files that
        // cannot be executed.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Replaces PATH instead of adding to it, so the system's own xdg-open cannot be found, which
    // the missing case depends on. The script still runs because it names its shell by absolute
    // path.
    qputenv("PATH", bin.path().toUtf8());

    const std::unique_ptr<EditorViewModel> model = makeViewModel();
    EditorViewModel& vm = *model;
    // The space, the & and the umlaut are in the folder's name, because the folder is what the
    // opener and the alert receive.
    const QString file = QStringLiteral("/home/nutzer/Musik & Töne/Mein Ton.m4r");
    EditorViewModelTestAccess::setLastExport(
        vm, ExportVerification(QUrl::fromLocalFile(file), 20.0, QStringLiteral("AAC-LC / MPEG-4"), 44100.0, 2, 256000, 1000, true));
    ExportResultView card(&vm, *vm.project().lastExport(), false, {});
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));

    QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("export.reveal")), Qt::LeftButton);
    // Which sign comes first depends on the row. A failing file manager is called before the
    // opener is tried, and with neither a file manager nor an opener only the alert appears.
    const bool decided = test::waitUntil([&] { return vm.alert() || QFile::exists(record) || !fileManager.calls.empty(); }, 10s);
    ASSERT_TRUE(decided);
    // Whatever comes after the first sign (the opener's exit, an alert) has time to arrive.
    test::waitUntil([] { return false; }, 700ms);
    // One call even where the file manager fails: its error leads on to the opener, not to a
    // second attempt.
    EXPECT_EQ(fileManager.calls.size(), row.fileManager == FileManager::none ? 0U : 1U);
    // Neither branch covers the failing opener. Its script writes the record before it exits with
    // 3, so the record would show only that the opener was tried, not that a folder opened.
    if (row.folderOpened) {
        QFile opened(record);
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
        // The script prints each argument on a line of its own. A path split at its spaces would
        // give three lines, /home/nutzer/Musik, & and Töne, instead of this one.
        EXPECT_EQ(QString::fromUtf8(opened.readAll()), QStringLiteral("/home/nutzer/Musik & Töne\n")) << "one argument";
    } else if (row.opener == Opener::works) {
        EXPECT_FALSE(QFile::exists(record)) << "the file manager showed it";
    }
    // Fatal on a mismatch, because the checks below read the alert's contents.
    ASSERT_EQ(vm.alert().has_value(), row.alerted);
    if (row.alerted) {
        EXPECT_EQ(vm.alert()->title, QStringLiteral("Ordner konnte nicht geöffnet werden"));
        EXPECT_EQ(vm.alert()->message,
                  QStringLiteral("Kein Dateimanager hat geantwortet. Die Datei liegt im Ordner „/home/nutzer/Musik & Töne“."));
    }
    if (row.fileManager != FileManager::none) {
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }
}

// The prefix Desktops is part of the filter given to the child process, so the two must change
// together. The row names become test name suffixes, which GoogleTest requires to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Desktops, RevealFallbackOnPrivateBus,
    testing::Values(FallbackCase{"FileManagerShowsIt", FileManager::answers, Opener::works, false, false},
                    FallbackCase{"NoFileManagerOpensTheFolder", FileManager::none, Opener::works, true, false},
                    FallbackCase{"AFailingFileManagerOpensTheFolder", FileManager::fails, Opener::works, true, false},
                    FallbackCase{"NoFileManagerNoDefaultHandler", FileManager::none, Opener::fails, false, true},
                    FallbackCase{"AFailingFileManagerNoDefaultHandler", FileManager::fails, Opener::fails, false, true},
                    FallbackCase{"NoFileManagerNoXdgOpen", FileManager::none, Opener::missing, false, true}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

TEST(FileRevealerPrivateBusTest, RunsTheRevealOnAPrivateSessionBus)
{
    // The child's filter leaves this test out. The check also keeps a run started by hand with the
    // variable set from launching yet another process.
    if (!qEnvironmentVariableIsEmpty(insideBus))
        GTEST_SKIP() << "already inside";
    // Set in this process so that the child inherits it through dbus-run-session.
    qputenv(insideBus, "1");
    // The -- ends the options of dbus-run-session, and what follows is the command to run. Its
    // exit status is passed on, so the exit code checked below is that of the inner test run.
    const test::ChildProcessResult result = test::runChildProcess(
        QStringLiteral("dbus-run-session"),
        {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
         QStringLiteral("--gtest_filter=RevealOnPrivateBus.*:Desktops/RevealFallbackOnPrivateBus.*")},
        60s);
    // Removed before the first ASSERT can leave the test, so that the bus tests in this process
    // still skip themselves.
    qunsetenv(insideBus);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput.toStdString() << result.standardError.toStdString();
    // One test for the card and six fallback rows make 7, so adding or removing a row changes this
    // number. The exit code alone is not enough: GoogleTest also returns 0 when tests are skipped
    // or the filter matches none, but neither counts as passed.
    EXPECT_TRUE(result.standardOutput.contains("[  PASSED  ] 7 tests")) << result.standardOutput.toStdString();
}

} // namespace
} // namespace belvane
