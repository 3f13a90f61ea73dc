// The review before quitting and closing the window: every state, each answer
// to the question, requests that arrive during a review, the bounded waits in
// virtual time, and the window's edited mark.
#include "BelvaneApp/shell/ProjectLifecycleCoordinator.h"
#include "BelvaneApp/shell/WindowDirtyStateBridge.h"
#include "BelvaneApp/window/EditorWindowView.h"
#include "BelvaneApp/dialogs/QuestionDialog.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace belvane::test {
namespace {

using Decision = ProjectLifecycleDecision;

// What the user answers, and what the review asked.
struct Script {
    // A test that sets nothing therefore answers with cancel.
    Decision decision = Decision::cancel;
    // Held: the question stays open.
    Gate question;
    // Adds up over the whole test, so a second review in the same test brings it to 2.
    int asked = 0;
    // Left empty, it stands for a save dialog that was cancelled.
    std::optional<QUrl> destination;
    std::vector<std::pair<ExportFileType, QString>> destinationRequests;
    int quits = 0;
};

// The script is taken by value so that the suspended coroutine keeps it alive even if the fixture
// lets go of it first.
QCoro::Task<Decision> ask(std::shared_ptr<Script> script)
{
    // Counted before the wait, so a question that is still held open already shows up as asked.
    ++script->asked;
    QCoro::Task<> waiting = script->question.pass({});
    co_await std::move(waiting);
    // Read after the gate opens, which lets a test hold the question, change the decision and then
    // release it.
    co_return script->decision;
}

// Never suspends: the request is recorded and the prepared answer is ready as soon as the call
// returns.
QCoro::Task<std::optional<QUrl>> chooseDestination(std::shared_ptr<Script> script, ExportFileType type, QString name)
{
    script->destinationRequests.emplace_back(type, std::move(name));
    const std::optional<QUrl> answer = script->destination;
    co_return answer;
}

// Puts a plain window, the bridge that catches its close requests and a coordinator with scripted
// providers together. Reviews run asynchronously, so a test makes its request, calls settle() and
// then looks at the script's counters and the view model.
class ProjectLifecycleCoordinatorTest : public EditorViewModelFixture {
protected:
    ProjectLifecycleCoordinatorTest()
    {
        useFixedViewLook();
        // The program ends through the quit handler here, never through Qt's own.
        QApplication::setQuitOnLastWindowClosed(false);
        coordinator.setModel(&vm());
        // Qt replaces the [*] placeholder with the edited mark while the window is flagged as
        // modified.
        window->setWindowTitle(QStringLiteral("Belvane[*]"));
        window->resize(760, 540);
        window->show();
        settle();
    }
    // The flag belongs to the whole application, so it goes back to Qt's default for tests that
    // run later in the same process.
    ~ProjectLifecycleCoordinatorTest() override { QApplication::setQuitOnLastWindowClosed(true); }

    ProjectLifecycleCoordinator::Providers providers()
    {
        ProjectLifecycleCoordinator::Providers made;
        // Holds its own share of the script instead of the fixture pointer, so a review that is
        // still pending has a valid script to read.
        made.decision = [script = script](QWidget*) { return ask(script); };
        made.destination = [script = script](ExportFileType type, QString name) {
            return chooseDestination(script, type, std::move(name));
        };
        // Counts the quit instead of ending the test program.
        made.quit = [script = script] { ++script->quits; };
        return made;
    }
    void seedChanged()
    {
        seedProject(document(60.0), 20.0);
        markChanged();
    }
    void expectAlert(const char* title)
    {
        ASSERT_TRUE(vm().alert());
        EXPECT_EQ(vm().alert()->title, QString::fromUtf8(title));
    }

    // Must stay declared before the coordinator: members are initialized in this order, and
    // providers() copies this pointer.
    std::shared_ptr<Script> script = std::make_shared<Script>();
    ProjectLifecycleCoordinator coordinator{providers()};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Comes last because it needs both the window and the coordinator.
    WindowDirtyStateBridge* bridge = new WindowDirtyStateBridge(window.get(), &vm(), &coordinator);
};

TEST_F(ProjectLifecycleCoordinatorTest, ClosingWithNothingOpenClosesAtOnce)
{
    // The very first close is accepted, unlike with a project open, where the review has to run
    // first.
    EXPECT_TRUE(window->close());
    settle();
    EXPECT_EQ(script->asked, 0);
    EXPECT_FALSE(coordinator.isReviewRunning());
}

TEST_F(ProjectLifecycleCoordinatorTest, ClosingACleanProjectClosesItWithoutAskingThenEndsTheProgram)
{
    seedProject(document(60.0), 20.0);
    // The close event needs its answer at once, but the review finishes later. The window
    // therefore refuses this close, and settle() lets the review close it again.
    EXPECT_FALSE(window->close()) << "refused once";
    EXPECT_TRUE(window->isVisible());
    settle();
    EXPECT_EQ(script->asked, 0);
    EXPECT_FALSE(vm().project().document());
    EXPECT_FALSE(window->isVisible()) << "closed again through the bypass";
    EXPECT_EQ(script->quits, 1);
    EXPECT_TRUE(coordinator.quitBypass()) << "the quit that follows asks nothing";
}

TEST_F(ProjectLifecycleCoordinatorTest, QuittingACleanProjectQuitsAtOnceAndAnAnalysisIsEndedFirst)
{
    seedProject(document(60.0), 20.0);
    EXPECT_TRUE(coordinator.quitReply());

    // Sets the analyzing state directly. The same clean project that was answered with yes just
    // above now needs a review, though still no question.
    Access::setAnalyzing(vm(), true);
    EXPECT_FALSE(coordinator.quitReply());
    settle();
    EXPECT_EQ(script->asked, 0);
    EXPECT_FALSE(vm().analysis().isAnalyzing());
    EXPECT_TRUE(vm().project().document()) << "the project stays for the recovery snapshot";
    EXPECT_EQ(script->quits, 1);
    EXPECT_TRUE(coordinator.quitReply()) << "answered at once after a review that allowed quitting";
    EXPECT_TRUE(window->close()) << "and the window closes without a review";
}

TEST_F(ProjectLifecycleCoordinatorTest, QuittingWithChangesExportsTheRingtoneThenQuits)
{
    seedChanged();
    script->decision = Decision::exportProject;
    // This prepared destination is what makes the scripted save dialog count as answered.
    script->destination = QUrl::fromLocalFile(QStringLiteral("/export/Klingelton.m4r"));
    EXPECT_FALSE(coordinator.quitReply());
    settle();
    // The scheduler's clock moves only when the test advances it, so the wait for the export costs
    // no real time.
    scheduler->advance(20ms);
    EXPECT_EQ(script->asked, 1);
    ASSERT_EQ(script->destinationRequests.size(), 1U);
    EXPECT_EQ(script->destinationRequests.front().first, ExportFileType::ringtone);
    EXPECT_EQ(script->destinationRequests.front().second, vm().exports().suggestedExportName());
    ASSERT_EQ(exporter->exportCalls().size(), 1U);
    EXPECT_FALSE(vm().project().dirtyState().isDirty());
    EXPECT_EQ(script->quits, 1);
}

TEST_F(ProjectLifecycleCoordinatorTest, ACancelledSaveDialogKeepsTheProgramAndTheProject)
{
    seedChanged();
    script->decision = Decision::exportProject;
    // No destination was prepared, so the save dialog gives back nothing and the review ends as a
    // refusal.
    EXPECT_FALSE(coordinator.quitReply());
    settle();
    EXPECT_EQ(script->destinationRequests.size(), 1U);
    EXPECT_TRUE(exporter->exportCalls().empty());
    EXPECT_EQ(script->quits, 0);
    EXPECT_TRUE(vm().project().document());
    EXPECT_TRUE(vm().project().dirtyState().isDirty());
    EXPECT_FALSE(coordinator.quitBypass());
    // A refused review leaves no permission behind: the same unexported project leads to a second
    // question.
    EXPECT_FALSE(coordinator.quitReply()) << "the next quit asks again";
    settle();
    EXPECT_EQ(script->asked, 2);
}

TEST_F(ProjectLifecycleCoordinatorTest, EachAnswerAtCloseDoesItsOwnThing)
{
    seedChanged();
    script->decision = Decision::cancel;
    EXPECT_FALSE(window->close());
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(vm().project().dirtyState().isDirty());
    EXPECT_EQ(script->quits, 0);

    // The project is still changed after the cancel, so this close starts a fresh review and the
    // total of questions becomes 2.
    script->decision = Decision::discard;
    EXPECT_FALSE(window->close());
    settle();
    EXPECT_EQ(script->asked, 2);
    EXPECT_FALSE(vm().project().document());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(script->quits, 1);
}

TEST_F(ProjectLifecycleCoordinatorTest, RequestsDuringAReviewAreAnsweredByIt)
{
    seedChanged();
    // Keeps the first review waiting at its question while the next two requests arrive.
    script->question.hold();
    EXPECT_FALSE(window->close());
    settle();
    ASSERT_EQ(script->asked, 1);
    EXPECT_FALSE(window->close()) << "a second close is refused";
    EXPECT_FALSE(coordinator.quitReply()) << "the quit waits for the running review";
    settle();
    EXPECT_EQ(script->asked, 1) << "no second question";

    // Changed while the question is open; the answer is read at the release below, so the review
    // sees discard.
    script->decision = Decision::discard;
    script->question.release();
    settle();
    EXPECT_FALSE(vm().project().document());
    // One close and one quit were waiting on the same review, yet the quit handler runs a single
    // time.
    EXPECT_EQ(script->quits, 1) << "the waiting quit gets the outcome";
    EXPECT_TRUE(coordinator.quitBypass());
    EXPECT_TRUE(coordinator.quitReply());
}

TEST_F(ProjectLifecycleCoordinatorTest, ACancelledReviewAnswersTheWaitingQuitWithNo)
{
    seedChanged();
    script->question.hold();
    EXPECT_FALSE(window->close());
    settle();
    EXPECT_FALSE(coordinator.quitReply());
    // The decision is still the default cancel, so the release turns down both the close and the
    // waiting quit.
    script->question.release();
    settle();
    EXPECT_EQ(script->quits, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(coordinator.isQuitPending());
    EXPECT_FALSE(coordinator.isReviewRunning());
}

TEST_F(ProjectLifecycleCoordinatorTest, AnExportThatIsRunningIsWaitedForInsteadOfAskingForADestination)
{
    seedChanged();
    // Held before the start, so the export is certain to be still running when the quit is
    // requested.
    exporter->exportGate().hold();
    ASSERT_TRUE(vm().exports().startExport(QUrl::fromLocalFile(QStringLiteral("/export/Song.m4r")), ExportFileType::ringtone));
    settle();
    script->decision = Decision::exportProject;
    EXPECT_FALSE(coordinator.quitReply());
    settle();
    // Time passing does not finish the wait while the export is held; the quit count must still be
    // 0.
    scheduler->advance(100ms);
    EXPECT_EQ(script->quits, 0);
    exporter->exportGate().release();
    settle();
    scheduler->advance(20ms);
    EXPECT_TRUE(script->destinationRequests.empty());
    // The one call is the export this test started itself; the review added none.
    EXPECT_EQ(exporter->exportCalls().size(), 1U);
    EXPECT_EQ(script->quits, 1);
}

TEST_F(ProjectLifecycleCoordinatorTest, WaitsEndAfterThirtySecondsAndKeepEverything)
{
    seedProject(document(60.0), 20.0);
    // Sets the exporting state with no export behind it, so nothing will ever end it and the wait
    // must run into its limit.
    Access::setExporting(vm(), true);
    script->decision = Decision::exportProject;
    EXPECT_FALSE(coordinator.quitReply());
    settle();
    // Stops one 20 ms step short of the limit: 29980 ms leaves the review running, and the next 20
    // ms make it the full 30000 ms.
    scheduler->advance(29980ms);
    EXPECT_TRUE(coordinator.isReviewRunning());
    scheduler->advance(20ms);
    settle();
    expectAlert("Export wird noch beendet");
    EXPECT_FALSE(coordinator.isReviewRunning());
    EXPECT_EQ(script->quits, 0);
    EXPECT_TRUE(vm().project().document());
}

TEST_F(ProjectLifecycleCoordinatorTest, ARecordingThatDoesNotEndKeepsTheWindowOpen)
{
    permissions->setState(PermissionKind::microphone, PermissionState::granted);
    const auto session = startRecording(AudioSource::inputDevice(microphoneDevice()));
    ASSERT_TRUE(session);
    // Discarding has to cancel the recording, and with this gate held the cancel never completes.
    session->cancelGate().hold();
    script->decision = Decision::discard;
    EXPECT_FALSE(window->close());
    settle();
    EXPECT_EQ(script->asked, 1);
    // Covers the whole limit in one step, after which the review gives up, shows its alert and
    // leaves the window open.
    scheduler->advance(30s);
    settle();
    expectAlert("Aufnahme wird noch beendet");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(script->quits, 0);
    EXPECT_FALSE(coordinator.isReviewRunning());
}

// The question itself, shown by the coordinator's own dialog.
class LifecycleQuestionTest : public ProjectLifecycleCoordinatorTest {
protected:
    LifecycleQuestionTest()
    {
        // The window's close requests go to this coordinator instead.
        bridge->deleteLater();
        new WindowDirtyStateBridge(window.get(), &vm(), &asking);
        asking.setModel(&vm());
        settle();
    }

    // The first two providers are left empty, so the decision comes from the real dialog; the quit
    // is still just counted.
    ProjectLifecycleCoordinator asking{ProjectLifecycleCoordinator::Providers{{}, {}, [script = script] { ++script->quits; }}};

    QuestionDialog* question()
    {
        settle();
        // Null when no modal widget is up or when another kind of dialog is in front.
        return qobject_cast<QuestionDialog*>(QApplication::activeModalWidget());
    }
    void answer(const QString& text)
    {
        QuestionDialog* dialog = question();
        ASSERT_NE(dialog, nullptr);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                // Lets the review act on the click before the test checks the outcome.
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
};

TEST_F(LifecycleQuestionTest, TheQuestionIsWindowModalAndMapsItsButtons)
{
    const struct {
        const char* button;
        bool closed;
    } rows[] = {{"Abbrechen", false}, {"Änderungen verwerfen", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        // Seeded again for each row, so that both start from a project with unexported changes.
        seedChanged();
        EXPECT_FALSE(window->close());
        QuestionDialog* dialog = question();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), window.get());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        // The second label has an umlaut, so the narrow literal must be decoded as UTF-8 to match
        // the button's text.
        answer(QString::fromUtf8(row.button));
        EXPECT_EQ(!window->isVisible(), row.closed);
    }
    // The total over both rows: 0 from the cancel and 1 from the discard.
    EXPECT_EQ(script->quits, 1);
}

TEST_F(LifecycleQuestionTest, EscapeCancelsAndAGoneWindowEndsTheReview)
{
    seedChanged();
    EXPECT_FALSE(asking.quitReply());
    ASSERT_NE(question(), nullptr);
    QTest::keyClick(question(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(asking.isReviewRunning());
    EXPECT_EQ(script->quits, 0);

    EXPECT_FALSE(asking.quitReply());
    ASSERT_NE(question(), nullptr);
    // Destroys the window while its question is still open. The pointer is null from here on, so
    // nothing below may use the window.
    window.reset();
    settle();
    EXPECT_FALSE(asking.isReviewRunning()) << "the review never hangs";
    EXPECT_EQ(script->quits, 0);
    // Losing the window is not taken as consent to discard: the project stays.
    EXPECT_TRUE(vm().project().document());
}

TEST_F(LifecycleQuestionTest, WithAnotherDialogShowingTheQuestionBlocksTheWholeProgram)
{
    seedChanged();
    // Lives on the stack but has the window as parent; it is destroyed at the end of the test,
    // before the window, and then removes itself from its parent.
    QDialog other(window.get());
    other.open();
    settle();
    EXPECT_FALSE(asking.quitReply());
    QuestionDialog* dialog = question();
    ASSERT_NE(dialog, nullptr);
    // The active modal widget must be the new question, not the dialog that was opened before it.
    EXPECT_NE(static_cast<QDialog*>(dialog), &other);
    // With no other dialog showing, the same question is window modal; see the test of its buttons
    // above.
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    answer(QStringLiteral("Abbrechen"));
    EXPECT_FALSE(asking.isReviewRunning());
}

class EditedMarkTest : public EditorViewModelFixture {
protected:
    EditedMarkTest() { useFixedViewLook(); }
    // Default constructed without providers or a model: these tests need it just to build the
    // bridge and never start a review.
    ProjectLifecycleCoordinator coordinator;
    EditorWindowView window{&vm()};
};

TEST_F(EditedMarkTest, TheTitleMarkFollowsTheUnexportedChanges)
{
    new WindowDirtyStateBridge(&window, &vm(), &coordinator);
    // windowTitle() gives back the text with its placeholder, so the mark itself is checked
    // through isWindowModified().
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Belvane[*]"));
    EXPECT_FALSE(window.isWindowModified());
    seedProject(document(60.0), 20.0);
    // Moving the selection is enough to count as an unexported change.
    vm().setSelection(2.0, 12.0);
    EXPECT_TRUE(window.isWindowModified());
    ASSERT_TRUE(vm().exports().startExport(QUrl::fromLocalFile(QStringLiteral("/export/Song.m4r")), ExportFileType::ringtone));
    settle();
    EXPECT_FALSE(window.isWindowModified()) << "the export catches the project up";
    // Qt may append the display name to window titles on some platforms when it is set to
    // something other than the application name, which would add text after the mark.
    EXPECT_TRUE(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName()
                || QGuiApplication::applicationDisplayName().isEmpty());
}

} // namespace
} // namespace belvane::test
