// The window: welcome screen or editor, the layout chosen at the thresholds,
// the toolbar's recording controls per state and consent, the consent asked
// for once, and the undo stack handed to the view model.

#include "BelvaneApp/window/EditorWindowView.h"
#include "BelvaneApp/dialogs/RecordingAuthorizationFlow.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QToolButton>

namespace belvane::test {
namespace {

class EditorWindowViewTest : public EditorViewModelFixture {
protected:
    EditorWindowViewTest() { useFixedViewLook(); }
    void settle()
    {
        // Handling one event can post another, such as a layout request after a resize, so several
        // rounds are run instead of one.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    QToolButton* button(const char* name) { return window->findChild<QToolButton*>(QString::fromUtf8(name)); }
    void showAt(int width, int height)
    {
        window->resize(width, height);
        window->show();
        settle();
    }

    std::unique_ptr<EditorWindowView> window = std::make_unique<EditorWindowView>(&vm());
};

TEST_F(EditorWindowViewTest, ShowsTheWelcomeScreenUntilADocumentOrARecordingExists)
{
    showAt(1080, 720);
    EXPECT_TRUE(window->showsWelcome());
    EXPECT_EQ(window->centralWidget()->accessibleName(), QStringLiteral("Audioquelle wählen"));
    // Access writes the state straight into the view model, so no capture runs and the window
    // reacts to the state alone. Preparing is enough to leave the welcome screen, and Cancelled
    // without a document leads back to it.
    Access::setRecordingState(vm(), RecordingState::Preparing{AudioSource::systemAudio()});
    EXPECT_FALSE(window->showsWelcome()) << "a starting recording shows the editor";
    EXPECT_EQ(window->centralWidget()->accessibleName(), QStringLiteral("Ringtone-Editor"));
    Access::setRecordingState(vm(), RecordingState::Cancelled{AudioSource::systemAudio()});
    EXPECT_TRUE(window->showsWelcome());
    seedProject(document(60.0), 30.0);
    EXPECT_FALSE(window->showsWelcome());
}

TEST_F(EditorWindowViewTest, ChoosesTheLayoutAtTheThresholds)
{
    seedProject(document(60.0), 30.0);
    showAt(1200, 800);
    // The rows give the height of the central widget, but resize() sets that of the whole window.
    // The difference is measured once and added to each row: if it were 60, a content height of
    // 620 would need a window 680 high.
    const int chrome = window->height() - window->centralWidget()->height();
    struct Row { int width; int contentHeight; bool regular; bool compactHeight; };
    // The rows lie on both sides of each limit: 1000 wide is regular and 999 is not, 620 high is
    // normal and 619 is compact. The third row shows that the two choices are independent, as it
    // is regular and compact at once.
    for (const Row row : {Row{1000, 620, true, false}, Row{999, 620, false, false}, Row{1000, 619, true, true},
                          Row{760, 540, false, true}, Row{1400, 900, true, false}}) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.contentHeight);
        window->resize(row.width, row.contentHeight + chrome);
        settle();
        EXPECT_EQ(window->usesRegularLayout(), row.regular);
        EXPECT_EQ(window->usesCompactHeight(), row.compactHeight);
    }
}

TEST_F(EditorWindowViewTest, TheWindowCannotShrinkBelowItsContentMinimum)
{
    // The request is below the minimum in both directions, and the check reads the central widget
    // because 760 by 540 is the minimum of the content, not of the window with its toolbar.
    showAt(400, 300);
    EXPECT_GE(window->centralWidget()->width(), 760);
    EXPECT_GE(window->centralWidget()->height(), 540);
}

TEST_F(EditorWindowViewTest, RecordingControlsFollowTheStateAndTheConsent)
{
    showAt(1080, 720);
    ASSERT_NE(button("toolbar.system-audio"), nullptr);
    EXPECT_EQ(button("toolbar.system-audio")->toolTip(),
              QStringLiteral("Einmal bestätigen und anschließend Systemaudio aufnehmen"));
    QToolButton* input = button("toolbar.input-device");
    ASSERT_NE(input, nullptr);
    // The expected text depends on whether the view model lists an input device. Without one the
    // button is disabled and says why; with one it asks for the consent first.
    if (vm().devices().inputDevices().empty()) {
        EXPECT_FALSE(input->isEnabled());
        EXPECT_EQ(input->toolTip(), QStringLiteral("Kein Audioeingang verfügbar"));
    } else {
        EXPECT_EQ(input->text(), QStringLiteral("Audioeingang freischalten"));
    }
    // The tooltip is read straight after the call, with no settle() between, so it has to change
    // as soon as the consent does.
    vm().recording().setContentAuthorized(true);
    EXPECT_EQ(button("toolbar.system-audio")->toolTip(), QStringLiteral("Systemaudio aufnehmen (Strg+Alt+R)"));

    Access::setRecordingState(vm(), recordingState());
    settle(); // the toolbar lays out the change
    EXPECT_FALSE(button("toolbar.system-audio")->isVisible());
    ASSERT_NE(button("toolbar.stop-recording"), nullptr);
    EXPECT_EQ(button("toolbar.stop-recording")->text(), QStringLiteral("Aufnahme stoppen"));
    // Only the text and the enabled state are read after this change, and these need no layout
    // pass, unlike the visibility checked above.
    Access::setRecordingState(vm(), RecordingState::Preparing{AudioSource::systemAudio()});
    ASSERT_NE(button("toolbar.cancel-preparation"), nullptr);
    EXPECT_EQ(button("toolbar.cancel-preparation")->text(), QStringLiteral("Vorbereitung abbrechen"));
    EXPECT_TRUE(button("toolbar.cancel-preparation")->isEnabled());
}

TEST_F(EditorWindowViewTest, ARecordingWithoutConsentWaitsForTheSheet)
{
    showAt(1080, 720);
    // The request is kept as pending while the dialog is open, and the recording state remains
    // Idle until the user has answered.
    window->requestRecording(PendingRecordingAuthorization::systemAudio);
    EXPECT_EQ(window->pendingRecordingAuthorization(), PendingRecordingAuthorization::systemAudio);
    EXPECT_NE(window->authorizationFlow()->dialog(), nullptr);
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Idle>()) << "nothing starts before the consent";
}

TEST_F(EditorWindowViewTest, ARecordingRequestWhileExportingDoesNothing)
{
    seedProject(document(60.0), 30.0);
    // Consent is missing here as well, so without the running export this request would be left
    // pending as in the test before. The refusal is silent: no pending request and no alert.
    Access::setExporting(vm(), true);
    window->requestRecording(PendingRecordingAuthorization::systemAudio);
    EXPECT_FALSE(window->pendingRecordingAuthorization().has_value());
    EXPECT_FALSE(vm().alert().has_value());
}

// A focus stop is a control a user sees and a screen reader names; a
// container whose children take the focus themselves is none.
std::string focusStopFault(QWidget* focus)
{
    // The null check comes first because everything below reads from the widget. Losing the focus
    // counts as a fault of its own.
    if (!focus)
        return "the focus left the window";
    const std::string what = std::string(focus->metaObject()->className()) + " \"" + focus->objectName().toStdString() + "\"";
    if (!focus->isVisible())
        return what + " is hidden";
    // A name made only of spaces counts as missing, since a screen reader would have nothing to
    // say.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focus);
    if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
        return what + " has no name";
    // Tab focus is one bit of the focus policy, so the mask also matches strong and wheel focus
    // but leaves out children that take the focus by click only. Hidden or disabled children do
    // not make the widget a container.
    for (QWidget* inner : focus->findChildren<QWidget*>()) {
        if (inner->isVisible() && inner->isEnabled() && (inner->focusPolicy() & Qt::TabFocus))
            return what + " is a container: its children take the focus themselves";
    }
    // An empty text means that the stop has no fault, and tabRoundFaults() relies on it.
    return {};
}

// Tab once round the window from the first stop, or at most 80 stops.
std::vector<std::string> tabRoundFaults(QWidget* window)
{
    std::vector<std::string> faults;
    QWidget* first = nullptr;
    for (int step = 0; step < 80; ++step) {
        // When nothing has the focus yet the key goes to the window itself, which lets the first
        // Tab pick a control.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // The round ends when the stop reached by the first Tab comes up again. With controls A, B
        // and C and the focus on A, the first stop is B, then C and A follow, and the second
        // arrival at B ends the loop, so each was checked once.
        if (focus && focus == first)
            break;
        // A lost focus is not remembered as the start: the first widget that does take the focus
        // becomes the mark for the end of the round.
        if (!first)
            first = focus;
        if (std::string fault = focusStopFault(focus); !fault.empty())
            faults.push_back(fault);
    }
    return faults;
}

TEST_F(EditorWindowViewTest, TabGoesRoundTheControlsAndNeverStopsOnAContainer)
{
    showAt(1080, 720);
    window->activateWindow();
    // Focus belongs to the active window, so the walk would find no focus widget if it began
    // before the activation had arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Row { const char* name; bool welcome; QSize size; };
    // The rows share one window and build on each other: the editor rows seed a project and the
    // last row has to clear it, which also tests the tab order after a return to the welcome
    // screen.
    for (const Row& row : {Row{"welcome screen", true, {1080, 720}}, Row{"editor", false, {1080, 720}},
                           Row{"compact editor", false, {760, 540}}, Row{"welcome screen again", true, {1080, 720}}}) {
        SCOPED_TRACE(row.name);
        if (row.welcome && vm().project().document())
            vm().requestClearProject();
        else if (!row.welcome)
            seedProject(document(60.0), 30.0);
        window->resize(row.size);
        settle();
        // A row that landed on the wrong screen stops the test here, as its tab round would say
        // nothing about the screen named in the trace.
        ASSERT_EQ(window->showsWelcome(), row.welcome);
        for (const std::string& fault : tabRoundFaults(window.get()))
            ADD_FAILURE() << fault;
    }
}

TEST_F(EditorWindowViewTest, HandsItsUndoStackToTheViewModel)
{
    EXPECT_EQ(vm().project().undoStack(), window->undoStack());
    // Destroying the window must take its stack back out of the view model, which would otherwise
    // keep a pointer to a deleted object.
    window.reset();
    EXPECT_EQ(vm().project().undoStack(), nullptr);
}

} // namespace
} // namespace belvane::test
