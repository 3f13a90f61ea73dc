// The transport bar on the view model's test kit: the face for every recording
// phase, the play button's three labels, the loop switch's undo steps, the
// playhead read-out and its spoken form, and the capsule's three looks.
#include "BelvaneApp/controls/TransportSurface.h"
#include "BelvaneApp/panels/TransportView.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace belvane::test {
namespace {

// Adds a lazily built transport bar to the view model fixture. Tests reach its controls by object
// name, through the same widgets a user would click.
class TransportViewTest : public EditorViewModelFixture {
protected:
    // The look is fixed before a widget exists, and the microphone is granted up front so that
    // recordings are not held up by a permission question.
    TransportViewTest()
    {
        useFixedViewLook();
        permissions->setState(PermissionKind::microphone, PermissionState::granted);
    }
    // Builds and shows the bar on the first call and returns the same one afterwards. A test that
    // checks how the bar reacts to changes calls this before making them; otherwise the bar would
    // simply be built from the state it finds.
    TransportView& view()
    {
        if (!m_view) {
            m_view = std::make_unique<TransportView>(&vm());
            m_view->resize(760, 60);
            m_view->show();
        }
        return *m_view;
    }
    // Matches both the name and the type: asking for QWidget accepts a control of any widget
    // class, asking for QLabel only a label. A miss is recorded as a failure with the name, and
    // the result is null.
    template <typename T>
    T* control(const char* name)
    {
        auto* found = view().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Qt calls a widget visible only if its ancestors are shown too. view() has shown the bar by
    // then, so the answer reflects the control's own state.
    bool shows(const char* name) { return control<QWidget>(name)->isVisible(); }

    const AudioSource microphone = AudioSource::inputDevice(microphoneDevice());
    // Declared in the derived class, so the bar is destroyed before the members of the base
    // fixture.
    std::unique_ptr<TransportView> m_view;
};

TEST_F(TransportViewTest, EachRecordingPhaseHasItsFace)
{
    // The Stopping row needs a session, and the fixture's ready-made recording state already
    // carries one.
    const RecordingSession session = std::get<RecordingState::Recording>(recordingState().value).session;
    // Seven states fold into three faces: Stopping shares the face of the two preparing states,
    // while Cancelled and Failed return to playback just like Idle.
    const struct {
        const char* name;
        RecordingState state;
        TransportView::Face face;
    } rows[] = {
        {"idle", RecordingState::Idle{}, TransportView::Face::playback},
        {"requesting permission", RecordingState::RequestingPermission{microphone}, TransportView::Face::preparing},
        {"preparing", RecordingState::Preparing{microphone}, TransportView::Face::preparing},
        {"recording", recordingState(), TransportView::Face::recording},
        {"stopping", RecordingState::Stopping{session}, TransportView::Face::preparing},
        {"cancelled", RecordingState::Cancelled{microphone}, TransportView::Face::playback},
        {"failed", RecordingState::Failed{RecordingFailure(microphone, QStringLiteral("kaputt"), std::nullopt)},
         TransportView::Face::playback},
    };
    // Built before the first state is set, so the rows test switching from face to face on a
    // living bar.
    view();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Access::setRecordingState(vm(), row.state);
        EXPECT_EQ(view().face(), row.face);
        // Each control is checked in every row, so a control left over from the previous face
        // fails as surely as a missing one.
        EXPECT_EQ(shows("transport.stop-recording"), row.face == TransportView::Face::recording);
        EXPECT_EQ(shows("transport.cancel-recording"), row.face == TransportView::Face::recording);
        EXPECT_EQ(shows("transport.cancel-preparation"), row.face == TransportView::Face::preparing);
        EXPECT_EQ(shows("transport.play"), row.face == TransportView::Face::playback);
        EXPECT_EQ(shows("transport.loop"), row.face == TransportView::Face::playback);
    }
}

TEST_F(TransportViewTest, ARunningRecordingShowsItsTimeAndStopsThroughTheBar)
{
    startRecording(microphone);
    const auto session = captureFactory->lastSession();
    ASSERT_TRUE(session);
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
    // 5.5 seconds elapsed must read as "00:05.50", five seconds and fifty hundredths.
    ASSERT_TRUE(session->sendProgress(CaptureProgress(5.5, 0.5F, {})));
    settle();
    EXPECT_EQ(view().face(), TransportView::Face::recording);
    // Searched by text among all labels, so the check does not depend on the name of the time
    // label.
    bool found = false;
    for (QLabel* label : view().findChildren<QLabel*>())
        found = found || label->text() == QStringLiteral("00:05.50");
    EXPECT_TRUE(found) << "the elapsed time";

    // Held before the click, the gate keeps the stop from completing, so the Stopping state can be
    // observed. Releasing it later lets the recording reach Completed.
    session->stopGate().hold();
    QTest::mouseClick(control<QPushButton>("transport.stop-recording"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Stopping>());
    EXPECT_EQ(view().face(), TransportView::Face::preparing);
    EXPECT_TRUE(control<QWidget>("transport.cancel-preparation")->isVisible());
    session->stopGate().release();
    settle();
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Completed>());
    EXPECT_EQ(view().face(), TransportView::Face::playback);
}

TEST_F(TransportViewTest, CancelDuringPreparationCancelsTheRecording)
{
    // With the gate held before the start, the recording stays in preparation until the test lets
    // it go on.
    captureFactory->makeGate().hold();
    vm().recording().startRecording(microphone);
    settle();
    ASSERT_TRUE(vm().isRecordingInTransition());
    EXPECT_EQ(view().face(), TransportView::Face::preparing);
    QTest::mouseClick(control<QPushButton>("transport.cancel-preparation"), Qt::LeftButton);
    // Released only after the cancel click: a capture that becomes ready this late must not bring
    // the recording back to life.
    captureFactory->makeGate().release();
    settle();
    EXPECT_FALSE(vm().recording().recordingState().isActive());
    EXPECT_EQ(view().face(), TransportView::Face::playback);
}

TEST_F(TransportViewTest, ThePlayButtonNamesWhatItWillDo)
{
    seedProject(document(60.0), 20.0);
    // Playing wins over paused: with both set the button still says "Pause". Paused alone gives
    // "Fortsetzen", and neither gives "Wiedergabe".
    const struct {
        bool playing;
        bool paused;
        const char* title;
    } rows[] = {{true, false, "Pause"}, {true, true, "Pause"}, {false, true, "Fortsetzen"}, {false, false, "Wiedergabe"}};
    view();
    for (const auto& row : rows) {
        Access::setPlaying(vm(), row.playing);
        Access::setPlaybackPaused(vm(), row.paused);
        auto* play = control<QPushButton>("transport.play");
        EXPECT_EQ(play->text(), QString::fromLatin1(row.title));
        EXPECT_EQ(play->accessibleName(), QString::fromLatin1(row.title));
        // The symbol depends on playing alone, so resuming and starting afresh share the start
        // symbol although their titles differ.
        EXPECT_EQ(TransportView::playLabel(row.playing, row.paused).symbol,
                  row.playing ? QStringLiteral("media-playback-pause") : QStringLiteral("media-playback-start"));
    }
}

TEST_F(TransportViewTest, PlayAndJumpFollowTheSelectionAndTheAnalysis)
{
    view();
    // Without a project there is nothing to play or jump to, yet the loop switch can already be
    // used.
    EXPECT_FALSE(control<QWidget>("transport.selection-start")->isEnabled());
    EXPECT_FALSE(control<QWidget>("transport.play")->isEnabled());
    EXPECT_TRUE(control<QWidget>("transport.loop")->isEnabled());

    seedProject(document(60.0), 20.0);
    vm().project().setSelection(selection(5.0, 20.0, 60.0));
    EXPECT_TRUE(control<QWidget>("transport.selection-start")->isEnabled());
    EXPECT_TRUE(control<QWidget>("transport.play")->isEnabled());
    // 12.0 lies inside the selection but away from its start, so reading 5.0 afterwards proves
    // that the click moved the playhead.
    vm().preview().setPlayhead(12.0);
    QTest::mouseClick(control<QToolButton>("transport.selection-start"), Qt::LeftButton);
    EXPECT_EQ(vm().preview().playhead(), 5.0);

    // An analysis disables both buttons even though the project and its selection are still there.
    Access::setAnalyzing(vm(), true);
    EXPECT_FALSE(control<QWidget>("transport.selection-start")->isEnabled());
    EXPECT_FALSE(control<QWidget>("transport.play")->isEnabled());

    Access::setAnalyzing(vm(), false);
    QTest::mouseClick(control<QPushButton>("transport.play"), Qt::LeftButton);
    settle();
    // One click must reach the previewer as exactly one play call.
    EXPECT_EQ(previewer->playCalls().size(), 1U);
    EXPECT_TRUE(vm().preview().isPlaying());
    EXPECT_EQ(control<QPushButton>("transport.play")->text(), QStringLiteral("Pause"));
}

TEST_F(TransportViewTest, EveryLoopClickIsOneUndoStepAndTheSwitchShowsTheModel)
{
    seedProject(document(60.0), 20.0);
    auto* loop = control<QToolButton>("transport.loop");
    QTest::mouseClick(loop, Qt::LeftButton);
    EXPECT_TRUE(vm().project().loopEnabled());
    EXPECT_TRUE(loop->isChecked());
    QTest::mouseClick(loop, Qt::LeftButton);
    EXPECT_FALSE(vm().project().loopEnabled());
    EXPECT_FALSE(loop->isChecked());
    // On and off again are two steps; they are not merged, although the second restores the first
    // value.
    EXPECT_EQ(undoStack.count(), 2);
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Wiederholung ändern"));

    // Undoing the second click turns the loop on again. Nobody clicked the switch this time, so
    // its checked state has to come from the model.
    undoStack.undo();
    EXPECT_TRUE(vm().project().loopEnabled());
    EXPECT_TRUE(loop->isChecked()) << "re-synced from the model";
}

TEST_F(TransportViewTest, ThePlayheadReadsAsTimeAndAsWords)
{
    seedProject(document(120.0), 20.0);
    // 75.456 seconds are 1 minute and 15.456 seconds, rounded to 15.46. The spoken form uses the
    // singular for one minute, the plural for zero, and leaves out the hundredths when they are
    // zero.
    const struct {
        double playhead;
        const char* text;
        const char* spoken;
    } rows[] = {
        {75.456, "01:15.46", "Abspielposition 1 Minute, 15 Sekunden und 46 Hundertstel"},
        {0.0, "00:00.00", "Abspielposition 0 Minuten, 0 Sekunden"},
    };
    auto* readout = control<QLabel>("transport.playhead");
    // Taken before the first change as the reference that each later text must keep.
    const int width = readout->width();
    EXPECT_GE(readout->minimumWidth(), 76);
    for (const auto& row : rows) {
        vm().preview().setPlayhead(row.playhead);
        EXPECT_EQ(readout->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(readout->accessibleName(), QString::fromUtf8(row.spoken));
        // Lets pending layout work run first; otherwise a change of width could go unnoticed.
        QCoreApplication::processEvents();
        EXPECT_EQ(readout->width(), width) << "the row does not jump";
    }
}

// Needs no fixture, because the look is computed from a palette and the settings without a widget.
TEST(TransportSurfaceTest, TheCapsuleFollowsTheAccessibilitySettings)
{
    useFixedViewLook();
    const QPalette palette = QApplication::palette();
    // The first setting is reduced transparency, the second increased contrast. Transparency alone
    // decides whether the fill is opaque. Contrast decides the stroke and overrides the thinner
    // one: with both on it is 2.0 wide at 0.62, not 1.0 at 0.24.
    const struct {
        const char* name;
        AccessibilitySettings settings;
        double strokeWidth;
        double strokeOpacity;
        bool opaque;
    } rows[] = {
        {"default", {false, false}, 0.0, 0.0, false},
        {"increased contrast", {false, true}, 2.0, 0.62, false},
        {"reduced transparency", {true, false}, 1.0, 0.24, true},
        {"both", {true, true}, 2.0, 0.62, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TransportSurface::Look look = TransportSurface::look(palette, row.settings);
        EXPECT_EQ(look.strokeWidth, row.strokeWidth);
        // A stroke of zero width is not drawn, so its colour is left open. The tolerance allows
        // for QColor keeping alpha as a rounded integer.
        if (row.strokeWidth > 0) {
            EXPECT_NEAR(look.stroke.alphaF(), row.strokeOpacity, 0.01);
        }
        EXPECT_EQ(look.fill.alpha() == 255, row.opaque);
    }
}

TEST_F(TransportViewTest, ScreenshotsOfTheFacesAndSurfaces)
{
    seedProject(document(120.0), 20.0);
    vm().preview().setPlayhead(75.456);
    view().resize(760, 56);
    saveScreenshot(&view(), QStringLiteral("transport-playback"));
    Access::setRecordingState(vm(), RecordingState::Preparing{microphone});
    saveScreenshot(&view(), QStringLiteral("transport-preparing"));
    Access::setRecordingState(vm(), recordingState());
    saveScreenshot(&view(), QStringLiteral("transport-recording"));
    // Back to idle, so that the remaining pictures show the playback face again.
    Access::setRecordingState(vm(), RecordingState::Idle{});
    view().setAccessibilitySettings({true, false});
    saveScreenshot(&view(), QStringLiteral("transport-reduced-transparency"));
    // Both settings are on here, so this picture includes reduced transparency as well as the
    // contrast its name mentions.
    view().setAccessibilitySettings({true, true});
    saveScreenshot(&view(), QStringLiteral("transport-increased-contrast"));
}

} // namespace
} // namespace belvane::test
