// The toolbar on a shown window, round the recording trips: only the controls
// of the state are seen, each lies inside the toolbar, the stop or cancel
// button works, and Tab never stops on a hidden control. Screenshots of the
// toolbar in each state land in the test home.
#include "BelvaneApp/window/EditorWindowView.h"
#include "tests/app/support/WindowViewFixture.h"

#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace belvane::test {
namespace {

// These are Qt object names, not labels: control() finds a button by them and
// expectRecordingControls() compares them with the names of the visible buttons, so a change in
// the window's names has to be repeated here.
constexpr const char* kSystemAudio = "toolbar.system-audio";
constexpr const char* kInputDevice = "toolbar.input-device";
constexpr const char* kStop = "toolbar.stop-recording";
constexpr const char* kCancel = "toolbar.cancel-preparation";

class EditorWindowToolbarTest : public WindowViewFixture {
protected:
    // Consent is given before the window is shown, so a click on the system audio button starts a
    // recording at once instead of opening the consent sheet. The window already exists here,
    // because member initializers run before the constructor body.
    EditorWindowToolbarTest()
    {
        vm().recording().setContentAuthorized(true);
        showActive(window.get(), EditorWindowView::defaultSize);
    }
    QToolBar* toolbar() const { return window->findChild<QToolBar*>(QStringLiteral("toolbar")); }
    QToolButton* control(const char* name) const { return window->findChild<QToolButton*>(QString::fromLatin1(name)); }

    // The recording controls a user sees, by identifier, each checked to lie
    // inside the toolbar; every other one is hidden and takes no focus.
    void expectRecordingControls(const QStringList& shown, const QString& shot)
    {
        SCOPED_TRACE(shot.toStdString());
        // Visibility and geometry are read right below, so the layouts must have caught up with
        // the new state first.
        letLayoutsFollow();
        saveScreenshot(toolbar(), QStringLiteral("toolbar-") + shot);
        QStringList seen;
        for (QToolButton* button : toolbar()->findChildren<QToolButton*>()) {
            const QString name = button->objectName();
            // The open button belongs to no recording state, and the overflow button Qt adds to a
            // tool bar has a name without this prefix. Both stay out of the comparison.
            if (name == QStringLiteral("toolbar.open-file") || !name.startsWith(QStringLiteral("toolbar.")))
                continue;
            if (!button->isVisible())
                continue;
            seen << name;
            // geometry() is in the parent's coordinates and rect() starts at 0,0, so this
            // comparison fits buttons that are direct children of the toolbar.
            EXPECT_TRUE(toolbar()->rect().contains(button->geometry())) << name.toStdString();
            EXPECT_FALSE(button->text().isEmpty()) << name.toStdString();
        }
        // The lists are compared in order, so the expected names must stand in the order in which
        // findChildren() meets the buttons.
        EXPECT_EQ(seen, shown);
        expectTabSkipsHiddenControls();
    }
    // Tab round the whole window from the first control of the toolbar that takes the focus.
    void expectTabSkipsHiddenControls()
    {
        for (QToolButton* button : toolbar()->findChildren<QToolButton*>()) {
            if (button->isVisible() && button->isEnabled()) {
                button->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        // The walk has no end condition of its own: 40 steps may pass the same stop several times,
        // which does no harm because the check is repeatable.
        for (int step = 0; step < 40; ++step) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr) << "step " << step;
            EXPECT_TRUE(focus->isVisible()) << "Tab stopped on the hidden " << focus->objectName().toStdString();
            // The key goes to the widget that has the focus now, and the next step then reads
            // where it moved.
            QTest::keyClick(focus, Qt::Key_Tab);
        }
    }
    void click(const char* name)
    {
        // A missing or hidden button ends this helper before the click, so no event is sent to a
        // null pointer.
        QToolButton* button = control(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        letLayoutsFollow();
    }
    void returnToStart()
    {
        closeProjectDiscarding();
        ASSERT_TRUE(window->showsWelcome());
    }

    // As a member of the derived fixture the window is destroyed before the base fixture, and so
    // before anything the base holds for it.
    std::unique_ptr<EditorWindowView> window = std::make_unique<EditorWindowView>(&vm());
    // System audio comes before the input device because the comparison with the seen buttons
    // depends on the order.
    const QStringList idle{QString::fromLatin1(kSystemAudio), QString::fromLatin1(kInputDevice)};
};

TEST_F(EditorWindowToolbarTest, ARecordingFromPreparingToStoppedAndBackShowsOneControlAtATime)
{
    expectRecordingControls(idle, QStringLiteral("1-idle"));
    // The gate is held before the click, so the recording stays in its preparing state long enough
    // to be looked at.
    captureFactory->makeGate().hold();
    click(kSystemAudio);
    ASSERT_TRUE(vm().recording().recordingState().isActive());
    expectRecordingControls({QString::fromLatin1(kCancel)}, QStringLiteral("2-preparing"));

    // The hook is set while the make gate is still closed, so the session of this recording gets
    // its stop gate held too. Without that the stop could finish before the stopping state is
    // checked.
    captureFactory->setConfigure([](FakeAudioCaptureSession& session) { session.stopGate().hold(); });
    captureFactory->makeGate().release();
    letLayoutsFollow();
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
    expectRecordingControls({QString::fromLatin1(kStop)}, QStringLiteral("3-recording"));

    // With the stop gate held the state rests in Stopping, where the toolbar offers the cancel
    // button again and not the stop button.
    click(kStop);
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Stopping>());
    expectRecordingControls({QString::fromLatin1(kCancel)}, QStringLiteral("4-stopping"));
    captureFactory->lastSession()->stopGate().release();
    letLayoutsFollow();
    ASSERT_FALSE(vm().recording().recordingState().isActive());
    expectRecordingControls(idle, QStringLiteral("5-stopped"));

    // The idle controls were just checked with the finished recording still open; closing it
    // checks them once more on the welcome screen.
    returnToStart();
    expectRecordingControls(idle, QStringLiteral("6-idle-again"));
}

TEST_F(EditorWindowToolbarTest, ACancelFromTheWelcomeScreenLeavesNoStopButton)
{
    captureFactory->makeGate().hold();
    click(kSystemAudio);
    expectRecordingControls({QString::fromLatin1(kCancel)}, QStringLiteral("cancel-1-preparing"));
    click(kCancel);
    // The gate opens only after the cancel, so the preparation resumes when it is no longer
    // wanted. It must not bring the recording or its stop button back.
    captureFactory->makeGate().release();
    letLayoutsFollow();
    ASSERT_FALSE(vm().recording().recordingState().isActive()) << vm().recording().recordingState().caseName().toStdString();
    EXPECT_TRUE(window->showsWelcome());
    expectRecordingControls(idle, QStringLiteral("cancel-2-welcome"));
}

TEST_F(EditorWindowToolbarTest, ACancelledSystemAudioRecordingLeavesNoStopButton)
{
    click(kSystemAudio);
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
    expectRecordingControls({QString::fromLatin1(kStop)}, QStringLiteral("system-1-recording"));
    // The cancel goes through the view model, since the toolbar shows only the stop button while
    // recording.
    run(vm().recording().cancelRecording());
    letLayoutsFollow();
    ASSERT_FALSE(vm().recording().recordingState().isActive());
    expectRecordingControls(idle, QStringLiteral("system-2-cancelled"));
}

TEST_F(EditorWindowToolbarTest, ASecondFileAfterTheFirstShowsTheIdleControls)
{
    seedProject(document(60.0), 30.0);
    expectRecordingControls(idle, QStringLiteral("file-1-first"));
    // The second project is seeded without closing the first, so the controls must survive a
    // direct replacement.
    seedProject(document(45.0), 20.0);
    expectRecordingControls(idle, QStringLiteral("file-2-second"));
    returnToStart();
    expectRecordingControls(idle, QStringLiteral("file-3-welcome"));
}

} // namespace
} // namespace belvane::test
