// The waveform panel on a view model: the opening zoom, the zoom operations
// and their anchor, following the playhead, the arrow keys, drags that become
// one undoable edit, auto-scroll, the placeholder, recording and the
// accessibility of the handles and the playhead.
#include "BelvaneApp/waveform/WaveformEditorView.h"

#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/waveform/WaveformAccessibility.h"
#include "BelvaneApp/waveform/WaveformContentView.h"
#include "BelvaneApp/waveform/WaveformDetailArea.h"
#include "BelvaneApp/waveform/WaveformPlaceholder.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace belvane::test {
namespace {

// Calls back with every paint event a widget gets.
class PaintWatcher : public QObject {
public:
    // The filter runs before the widget handles the event, so the callback sees the view's state
    // just ahead of the drawing. Tests capture locals by reference in it, so those locals must be
    // declared before the watcher and outlive it.
    PaintWatcher(QWidget* widget, std::function<void(const QPaintEvent&)> seen)
        : m_seen(std::move(seen))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type check makes the cast valid. The base class's answer lets the event go on, so
        // watching a widget doesn't stop it from painting.
        if (event->type() == QEvent::Paint)
            m_seen(*static_cast<QPaintEvent*>(event));
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(const QPaintEvent&)> m_seen;
};

class WaveformEditorViewTest : public EditorViewModelFixture {
protected:
    // The fixed look and the undo stack are set before the view is built. The view is held by
    // pointer because one test replaces it several times within its body.
    WaveformEditorViewTest()
    {
        useFixedViewLook();
        vm().project().setUndoStack(&undoStack);
        view = std::make_unique<WaveformEditorView>(&vm());
        view->resize(824, 300);
    }
    // The view holds a pointer to the fixture's view model, so it goes first, while that model
    // still exists.
    ~WaveformEditorViewTest() override { view.reset(); }

    // Tests call this before they check positions, since the opening zoom depends on a laid-out
    // width.
    void showView()
    {
        view->show();
        finishScrolling();
    }
    // Lets queued requests run and the scroll animation reach its end.
    void finishScrolling()
    {
        // One round isn't enough: handling events can start an animation, and its last value can
        // queue more work. Setting the time to the full duration ends an animation at once, so
        // tests needn't wait for it in real time.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            for (auto* animation : view->findChildren<QPropertyAnimation*>()) {
                if (animation->state() == QAbstractAnimation::Running)
                    animation->setCurrentTime(animation->duration());
            }
        }
    }
    // Document and selection are set with no event loop turn between them, so work queued by the
    // first already finds the second. Selections set this way add nothing to the undo stack, which
    // the drag tests rely on when they count edits.
    void open(double duration, double start, double end)
    {
        vm().project().setDocument(document(duration));
        vm().project().setSelection(TimeSelection(start, end, duration));
        finishScrolling();
    }
    WaveformDetailArea* detail() const { return view->detailArea(); }
    QWidget* viewport() const { return detail()->viewport(); }
    int scrollValue() const { return detail()->horizontalScrollBar()->value(); }
    double visibleCentre() const { return (view->visibleStart() + view->visibleEnd()) / 2; }
    // Viewport x of a time at the current zoom and scroll.
    int xAt(double time) const
    {
        return static_cast<int>(detail()->contentWidth() * time / view->displayedDuration() - view->scrollOffset());
    }
    // Gives null when no child has that object name, so callers assert the result before they use
    // it.
    QAccessibleInterface* element(const char* name) const
    {
        auto* object = view->findChild<QObject*>(QString::fromUtf8(name));
        return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    }

    std::unique_ptr<WaveformEditorView> view;
};

TEST_F(WaveformEditorViewTest, aShortFileOpensWholeAndALongOneFittedToItsSelection)
{
    showView();
    ASSERT_EQ(view->viewportWidth(), 824);
    // 90 s is the longest duration tried here that opens whole, although its selection covers just
    // a third of it. Half a second more switches to the fitted zoom.
    open(90, 0, 30);
    EXPECT_DOUBLE_EQ(view->zoom(), 1);
    EXPECT_EQ(scrollValue(), 0);

    open(90.5, 0, 30);
    EXPECT_NEAR(view->zoom(), 0.88 * 90.5 / 30, 1e-9);

    // The selection takes 88 percent of the width: 0.88 * 600 / 30 = 17.6. About 34.1 s are then
    // visible, with the selection's middle, 285 s, in the centre. The limit of 40 is the duration
    // divided by 15.
    open(600, 270, 300);
    EXPECT_NEAR(view->zoom(), 17.6, 1e-9);
    EXPECT_DOUBLE_EQ(view->maxZoom(), 40);
    EXPECT_NEAR(visibleCentre(), 285, 0.05);

    // A new selection alone keeps the zoom; only a new document resets it.
    view->setZoom(3);
    vm().project().setSelection(TimeSelection(0, 10, 600));
    finishScrolling();
    EXPECT_DOUBLE_EQ(view->zoom(), 3);
}

// Zoomed in at 04:30 of one file, then another opens: no frame shows the old
// place or a glide from it, and back to the first file its own rule holds.
TEST_F(WaveformEditorViewTest, aNewDocumentShowsItsStartFromItsFirstFrame)
{
    showView();
    open(600, 270, 300);
    // Makes sure the old place is far from 0, so that a frame still showing it would be noticed.
    ASSERT_GT(view->visibleStart(), 250);
    std::vector<double> paintedStarts;
    PaintWatcher watcher(viewport(), [&](const QPaintEvent&) { paintedStarts.push_back(view->visibleStart()); });
    // The shared open helper isn't used here, because it jumps animations to their end and would
    // hide the frames of a glide. The real wait below lets such frames be painted and recorded.
    vm().project().setDocument(document(240));
    vm().project().setSelection(TimeSelection(0, 30, 240));
    QTest::qWait(400);
    ASSERT_FALSE(paintedStarts.empty());
    for (const double start : paintedStarts)
        EXPECT_DOUBLE_EQ(start, 0);
    // The zoom is 7.04, so about 34.1 s are visible. Centring the selection's middle, 15 s, would
    // start the view at about -2 s, and the limit at the file's start turns that into 0.
    EXPECT_NEAR(view->zoom(), 0.88 * 240 / 30, 1e-9);

    open(600, 270, 300);
    EXPECT_NEAR(visibleCentre(), 285, 0.05);
}

// While a preview plays only the strips the playhead leaves and enters are
// painted, at most once per display frame, from the picture drawn before.
TEST_F(WaveformEditorViewTest, aMovingPlayheadRepaintsOnlyItsStrips)
{
    showView();
    open(60, 0, 30);
    // Playing state, first position and wait come before the watcher, so the paints they cause
    // aren't counted below.
    Access::setPlaying(vm(), true);
    vm().preview().setPlayhead(10);
    QTest::qWait(60);
    std::vector<QRegion> painted;
    PaintWatcher watcher(viewport(), [&](const QPaintEvent& event) { painted.push_back(event.region()); });
    WaveformContentView* content = detail()->content();
    const auto scenes = content->sceneRenderCount();
    // A step of 0.05 s is less than a pixel when 60 s fill the view, so the strip left and the
    // strip entered merge into one narrow area. The old position has to be read before the
    // playhead moves.
    for (const double time : {10.05, 10.1, 10.15, 10.2}) {
        const int before = xAt(vm().preview().playhead());
        vm().preview().setPlayhead(time);
        QTest::qWait(60);
        ASSERT_EQ(painted.size(), 1U) << time;
        const QRect strip = painted.front().boundingRect();
        EXPECT_LE(strip.width(), 12) << time;
        EXPECT_EQ(strip.height(), viewport()->height());
        EXPECT_TRUE(strip.contains(before, 20) && strip.contains(xAt(time), 20)) << time;
        painted.clear();
    }
    // An unchanged count shows that the strips were copied from the stored picture and the
    // waveform wasn't drawn anew.
    EXPECT_EQ(content->sceneRenderCount(), scenes);

    // Steps faster than the display's frames are painted together.
    for (int step = 1; step <= 5; ++step)
        vm().preview().setPlayhead(12 + step * 0.002);
    // The five steps ran without an event loop turn, so painting can't start until this wait.
    QTest::qWait(60);
    EXPECT_EQ(painted.size(), 1U);

    // A far seek repaints the old and the new strip, and nothing between.
    painted.clear();
    vm().preview().setPlayhead(50);
    QTest::qWait(60);
    ASSERT_EQ(painted.size(), 1U);
    // The region is checked by its rectangles, because a bounding rectangle would span the whole
    // gap between 12 s and 50 s. The point at 30 s lies in that gap.
    EXPECT_EQ(painted.front().rectCount(), 2);
    EXPECT_FALSE(painted.front().contains(QPoint(xAt(30), 20)));
    EXPECT_EQ(content->sceneRenderCount(), scenes);

    // A new selection draws the picture again.
    vm().project().setSelection(TimeSelection(5, 25, 60));
    QTest::qWait(60);
    EXPECT_GT(content->sceneRenderCount(), scenes);
}

// A four-minute file fitted to its selection, then whole: the two flags lie
// apart and inside the visible part of the content in both views.
TEST_F(WaveformEditorViewTest, theFlagsStayApartAndInSight)
{
    showView();
    open(240, 0, 30);
    WaveformContentView* content = detail()->content();
    // Flags are placed in content coordinates, so the scroll offset is taken off before they are
    // compared with the viewport.
    const auto inSight = [&](const QRectF& flag) {
        const QRectF shown = flag.translated(-view->scrollOffset(), 0);
        return shown.left() >= 0 && shown.right() <= viewport()->width() && shown.bottom() < viewport()->height();
    };
    // The whole file is the tighter case: 30 s of 240 s is an eighth of the width, about 103 px,
    // and both flags must still fit without touching. The placement is read anew in each pass
    // because it depends on zoom and scroll.
    for (const bool whole : {false, true}) {
        if (whole) {
            view->showEntireFile();
            finishScrolling();
        }
        const auto flags = content->flagPlacement();
        ASSERT_TRUE(flags) << whole;
        EXPECT_FALSE(flags->start.intersects(flags->end)) << whole;
        EXPECT_LT(flags->start.right(), flags->end.left()) << whole;
        EXPECT_TRUE(inSight(flags->start) && inSight(flags->end)) << whole;
    }
    vm().project().setSelection(std::nullopt);
    // No events are processed after the selection is removed, so the placement has to be empty at
    // once.
    EXPECT_FALSE(content->flagPlacement());
}

// The ruler's and the flags' fonts are made once and follow a font change,
// which draws the picture again.
TEST_F(WaveformEditorViewTest, theRulerAndFlagFontsFollowAFontChange)
{
    showView();
    open(60, 0, 30);
    WaveformContentView* content = detail()->content();
    EXPECT_EQ(content->gridFont(), textStyleFont(TextStyle::smallCaption, content->font()));
    EXPECT_EQ(content->flagFont().weight(), QFont::DemiBold);
    const auto scenes = content->sceneRenderCount();
    QFont larger = content->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    // The font is set on the outer view and reaches the content by Qt's inheritance from parent to
    // child. That is why the content's fonts are compared with one derived from the larger font.
    view->setFont(larger);
    QTest::qWait(30);
    EXPECT_EQ(content->gridFont(), textStyleFont(TextStyle::smallCaption, larger));
    // Both fonts share one size, and the flags differ by their heavier weight.
    EXPECT_DOUBLE_EQ(content->flagFont().pointSizeF(), content->gridFont().pointSizeF());
    EXPECT_GT(content->sceneRenderCount(), scenes);
}

TEST_F(WaveformEditorViewTest, theDocumentRuleWaitsForTheFirstRealWidth)
{
    // The view isn't shown yet, so the fitted zoom can't be worked out and stays at 1. Showing it
    // applies the waiting rule to the document already set.
    open(600, 0, 30);
    EXPECT_DOUBLE_EQ(view->zoom(), 1);
    showView();
    EXPECT_NEAR(view->zoom(), 17.6, 1e-9);
    EXPECT_DOUBLE_EQ(view->visibleStart(), 0);
}

TEST_F(WaveformEditorViewTest, zoomStepsStayWithinTheLimitsAndKeepTheAnchorCentred)
{
    showView();
    open(60, 20, 30);
    // The limit is the duration divided by 15, but at least 12. For 60 s the division gives 4, so
    // 12 holds.
    EXPECT_DOUBLE_EQ(view->maxZoom(), 12);
    // The new zoom can be read at once, while the scroll position may still be moving. Positions
    // are therefore checked after the loop, once scrolling has finished.
    for (const double expected : {1.5, 2.25, 3.375}) {
        view->setZoom(view->zoom() * 1.5);
        EXPECT_DOUBLE_EQ(view->zoom(), expected);
    }
    finishScrolling();
    // Nothing plays and the start is active: the start stays centred.
    EXPECT_NEAR(visibleCentre(), 20, 0.05);
    // With nothing playing or paused, the active boundary is the anchor. Switching it moves
    // nothing here, but the next zoom centres 30 s instead of 20 s.
    vm().project().setActiveBoundary(SelectionBoundary::end);
    view->setZoom(8);
    finishScrolling();
    EXPECT_NEAR(visibleCentre(), 30, 0.05);
    view->setZoom(50);
    EXPECT_DOUBLE_EQ(view->zoom(), 12);
    // A paused preview makes the playhead the anchor, ahead of the active boundary: 25 s is
    // centred although the end at 30 s is still active.
    Access::setPlaybackPaused(vm(), true);
    vm().preview().setPlayhead(25);
    view->setZoom(6);
    finishScrolling();
    EXPECT_NEAR(visibleCentre(), 25, 0.05);
    Access::setPlaybackPaused(vm(), false);
    view->setZoom(1.2);
    // 1.2 / 1.5 is 0.8, below the lower limit, so the zoom stops at 1.
    view->setZoom(1.2 / 1.5);
    EXPECT_DOUBLE_EQ(view->zoom(), 1);
}

TEST_F(WaveformEditorViewTest, withoutASelectionZoomKeepsTheViewportCentre)
{
    showView();
    vm().project().setDocument(document(60));
    finishScrolling();
    // At zoom 1 the middle of the file is the middle of the view. At zoom 4 a quarter of the file,
    // 15 s, is shown around it, from 22.5 s to 37.5 s.
    view->setZoom(4);
    finishScrolling();
    EXPECT_NEAR(visibleCentre(), 30, 0.05);
    view->showEntireFile();
    finishScrolling();
    EXPECT_DOUBLE_EQ(view->zoom(), 1);
    EXPECT_EQ(scrollValue(), 0);
}

TEST_F(WaveformEditorViewTest, aWiderViewKeepsTheTimeInItsMiddle)
{
    showView();
    open(600, 270, 300);
    const double centre = visibleCentre();
    EXPECT_NEAR(centre, 285, 0.05);
    // Zoom is relative to the viewport's width, so the same 34.1 s are spread over more pixels.
    // The scroll value must be worked out again for the middle to stay at 285 s.
    view->resize(1400, 300);
    finishScrolling();
    EXPECT_NEAR(visibleCentre(), centre, 0.05);
    EXPECT_NEAR(view->zoom(), 17.6, 1e-9);
}

TEST_F(WaveformEditorViewTest, followsThePlayheadOnlyWhilePlaying)
{
    showView();
    open(60, 0, 30);
    // At zoom 6 about 10 s are visible. The anchor is the start at 0 s, so the view ends up at the
    // file's beginning and 28 s lies out of sight.
    view->setZoom(6);
    view->showEntireFile();
    view->setZoom(6);
    finishScrolling();
    const int before = scrollValue();
    Access::setPlaybackPaused(vm(), true);
    vm().preview().setPlayhead(28);
    finishScrolling();
    // The playhead is outside the visible range, and yet a paused preview doesn't scroll the view.
    EXPECT_EQ(scrollValue(), before);
    Access::setPlaybackPaused(vm(), false);
    Access::setPlaying(vm(), true);
    vm().preview().setPlayhead(29);
    finishScrolling();
    EXPECT_NEAR(visibleCentre(), 29, 0.05);
}

TEST_F(WaveformEditorViewTest, arrowKeysNudgeTheActiveBoundaryWhileEditingIsPossible)
{
    showView();
    open(60, 10, 20);
    detail()->setFocus();
    // The modifiers choose the step: Alt with Shift is 0.01 s, Shift alone 1 s and Control 0.1 s.
    // The start goes from 10 to 9.99, then 10.99, then 11.09.
    QTest::keyClick(detail(), Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_NEAR(vm().project().selection()->start(), 9.99, 1e-9);
    QTest::keyClick(detail(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(vm().project().selection()->start(), 10.99, 1e-9);
    QTest::keyClick(detail(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NEAR(vm().project().selection()->start(), 11.09, 1e-9);
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Auswahl verschieben"));

    view->setZoom(6);
    finishScrolling();
    const int before = scrollValue();
    // An ordinary mouse wheel turned one notch: an angle of -120 and no pixel distance. The view
    // turns this vertical movement into 60 px to the right, without an animation to wait for.
    QWheelEvent wheel(QPointF(100, 50), detail()->mapToGlobal(QPointF(100, 50)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport(), &wheel);
    EXPECT_EQ(scrollValue(), before + 60);
    // During an export neither key has an effect: the boundary stays at 11.09 s and the scroll
    // value keeps what the wheel gave it.
    Access::setExporting(vm(), true);
    QTest::keyClick(detail(), Qt::Key_Left);
    QTest::keyClick(detail(), Qt::Key_PageDown);
    EXPECT_NEAR(vm().project().selection()->start(), 11.09, 1e-9);
    EXPECT_EQ(scrollValue(), before + 60);
}

TEST_F(WaveformEditorViewTest, aBackgroundDragIsOneUndoableEdit)
{
    showView();
    open(60, 0, 5);
    const int y = viewport()->height() / 2;
    // The press at 10 s is outside the selection of 0 to 5 s, so the drag draws a new selection
    // and doesn't move the old one.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(xAt(10), y));
    for (const double time : {12.0, 20.0, 35.0})
        QTest::mouseMove(viewport(), QPoint(xAt(time), y));
    // The project keeps its old selection while the button is down. The moves change it just once,
    // at the release, which makes the whole drag a single undo step.
    EXPECT_DOUBLE_EQ(vm().project().selection()->end(), 5);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(xAt(35), y));
    ASSERT_TRUE(vm().project().selection());
    EXPECT_NEAR(vm().project().selection()->start(), 10, 0.1);
    EXPECT_NEAR(vm().project().selection()->end(), 35, 0.1);
    // The drag ran to the right, so the boundary under the pointer at the release is the end.
    EXPECT_EQ(vm().project().activeBoundary(), SelectionBoundary::end);
    EXPECT_EQ(undoStack.count(), 1);
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Auswahl festlegen"));
    EXPECT_TRUE(detail()->hasFocus());

    // A press and release without a move is a seek: it sets the playhead and adds no edit.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(xAt(20), y));
    EXPECT_NEAR(vm().preview().playhead(), 20, 0.1);
    EXPECT_EQ(undoStack.count(), 1);
}

// The button goes up where the widget never hears it; the drag ends as a
// release at its last position would, and later pointer moves change nothing.
TEST_F(WaveformEditorViewTest, aDragEndsWhenItsButtonGrabOrFocusIsLost)
{
    struct Row {
        const char* name;
        std::function<void()> interrupt;
    };
    // The event is built by hand so that it reports no button held, as when the release happened
    // elsewhere.
    const auto moveWithoutButton = [this](double time) {
        const QPointF at(xAt(time), viewport()->height() / 2);
        QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &move);
    };
    const Row rows[] = {
        {"a move without the button", [&] { moveWithoutButton(12); }},
        {"the focus moves to another control",
         [this] {
             // The view is read when the lambda runs, so the field belongs to the view of the
             // current row. Giving it the focus takes the focus from the detail area.
             auto* field = new QLineEdit(view.get());
             field->show();
             field->setFocus(Qt::TabFocusReason);
         }},
        {"an alert opens",
         [this] {
             auto* alert = new QDialog(view.get());
             alert->setAttribute(Qt::WA_DeleteOnClose);
             // Unlike exec, open returns at once, so the test can go on. The wait matters because
             // the drag loses the focus when the alert's window becomes active.
             alert->open();
             EXPECT_TRUE(QTest::qWaitForWindowActive(alert));
             alert->close();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new view, so a field or drag state left by one interruption can't affect
        // the next. The undo stack outlives the views and is cleared for each row.
        view = std::make_unique<WaveformEditorView>(&vm());
        // The window has to be active, or the focus changes these rows depend on wouldn't happen.
        showActive(view.get(), {824, 300});
        finishScrolling();
        open(60, 10, 30);
        undoStack.clear();
        const int y = viewport()->height() / 2;
        // The press grabs the end handle at 30 s and the move takes it to 25 s, still uncommitted.
        QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(xAt(30), y));
        QTest::mouseMove(viewport(), QPoint(xAt(25), y));
        ASSERT_TRUE(detail()->content()->logic().isDragging());

        row.interrupt();
        finishScrolling();
        EXPECT_FALSE(detail()->content()->logic().isDragging());
        ASSERT_TRUE(vm().project().selection());
        // In the first row the move without a button is at 12 s, yet the end is 25 s: what counts
        // is the last position with the button held.
        EXPECT_NEAR(vm().project().selection()->end(), 25, 0.1) << "committed where the drag was";
        EXPECT_EQ(undoStack.count(), 1);

        moveWithoutButton(15);
        moveWithoutButton(40);
        EXPECT_NEAR(vm().project().selection()->end(), 25, 0.1) << "the pointer moves on without a drag";
        EXPECT_NEAR(vm().project().selection()->start(), 10, 0.1);
        EXPECT_EQ(undoStack.count(), 1);
        // The late release gives the press its counterpart before the next row presses again.
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(xAt(40), y));
        finishScrolling();
    }
}

TEST_F(WaveformEditorViewTest, theCursorTellsWhatADragWouldDo)
{
    showView();
    open(60, 10, 30);
    vm().preview().setPlayhead(20);
    const int y = viewport()->height() / 2;
    struct Spot { double time; Qt::CursorShape shape; };
    // Both boundaries and the playhead can be dragged sideways. The selection's inside, at 25 s,
    // can be moved as a whole, and a drag from 45 s outside would draw a new selection.
    for (const Spot spot : {Spot{10, Qt::SizeHorCursor}, Spot{30, Qt::SizeHorCursor}, Spot{20, Qt::SizeHorCursor},
                            Spot{25, Qt::OpenHandCursor}, Spot{45, Qt::CrossCursor}}) {
        const QPointF at(xAt(spot.time), y);
        QMouseEvent hover(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &hover);
        EXPECT_EQ(viewport()->cursor().shape(), spot.shape) << spot.time;
    }
    // Leaving the widget brings back the arrow, so the shape of the last spot doesn't remain.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewport(), &leave);
    EXPECT_EQ(viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(WaveformEditorViewTest, aClickOnThePlaceholderTextStillSeeks)
{
    showView();
    open(60, 10, 30);
    auto* label = view->findChild<WaveformPlaceholder*>()->findChild<QLabel*>();
    ASSERT_TRUE(label->isVisible());
    // The label's point goes through global coordinates because the label and the viewport may
    // have different parents. The end handle is at 30 s, halfway along this file, so the click
    // keeps 100 px away from the label's middle.
    const QPoint at = viewport()->mapFromGlobal(label->mapToGlobal(label->rect().center())) - QPoint(100, 0);
    // Where Qt sends a press at that point.
    QWidget* receiver = viewport()->childAt(at);
    ASSERT_TRUE(receiver);
    EXPECT_NE(receiver, label);
    QTest::mouseClick(receiver, Qt::LeftButton, {}, receiver->mapFrom(viewport(), at));
    // The whole file is visible and nothing is scrolled, so x divided by the content's width is
    // directly the share of the 60 s.
    EXPECT_NEAR(vm().preview().playhead(), 60.0 * at.x() / detail()->contentWidth(), 0.1);
}

TEST_F(WaveformEditorViewTest, dragsNearTheEdgeScrollWhenZoomedIn)
{
    showView();
    open(60, 10, 20);
    view->setZoom(4);
    finishScrolling();
    const double startBefore = view->visibleStart();
    const int y = viewport()->height() / 2;
    QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(xAt(20), y));
    // The pointer rests 4 px from the right edge, near enough to start scrolling. No further move
    // is sent.
    QTest::mouseMove(viewport(), QPoint(viewport()->width() - 4, y));
    finishScrolling();
    EXPECT_GT(view->visibleStart(), startBefore);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(viewport()->width() - 4, y));

    view->showEntireFile();
    finishScrolling();
    // The end is read from the project because the first drag has moved it.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(xAt(vm().project().selection()->end()), y));
    QTest::mouseMove(viewport(), QPoint(viewport()->width() - 2, y));
    finishScrolling();
    // With the whole file in view there is nowhere to scroll, so the same drag at the edge leaves
    // the value at 0.
    EXPECT_EQ(scrollValue(), 0);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(viewport()->width() - 2, y));
}

TEST_F(WaveformEditorViewTest, placeholderTellsWhyThereIsNoWaveformAndOffersARetry)
{
    showView();
    auto* placeholder = view->findChild<WaveformPlaceholder*>();
    auto* retry = view->findChild<QPushButton*>(QStringLiteral("analysis.retry-inline"));
    ASSERT_TRUE(placeholder && retry);
    EXPECT_EQ(placeholder->text(), QStringLiteral("Für diese Datei ist noch keine Wellenform verfügbar."));
    // Without a document the duration counts as 1 s, which keeps divisions by it, such as the one
    // from time to pixels, away from zero.
    EXPECT_DOUBLE_EQ(view->displayedDuration(), 1);
    EXPECT_FALSE(retry->isVisible());

    open(60, 0, 30);
    vm().analysis().startAnalysis();
    settle();
    EXPECT_EQ(placeholder->text(), QStringLiteral("Wellenform wird analysiert …"));
    // The message contains markup on purpose. It must appear letter for letter, which the label's
    // plain text format ensures.
    analyzer->progressiveStream(0).finish(std::make_exception_ptr(std::runtime_error("<b>Datei</b> beschädigt.")));
    settle();
    EXPECT_EQ(placeholder->text(), QStringLiteral("Wellenform konnte nicht erstellt werden. <b>Datei</b> beschädigt."));
    EXPECT_EQ(placeholder->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    ASSERT_TRUE(retry->isVisible());
    EXPECT_EQ(retry->text(), QStringLiteral("Erneut analysieren"));
    QTest::mouseClick(retry, Qt::LeftButton);
    settle();
    // The second call shows that the button started a new analysis. The button hides again while
    // that one runs.
    EXPECT_EQ(analyzer->progressiveCalls().size(), 2U);
    EXPECT_FALSE(retry->isVisible());

    vm().analysis().setEnvelope(FakeWaveformAnalyzer::envelopeFor(60, 100));
    // No events are processed in between, so an envelope hides the placeholder at once.
    EXPECT_FALSE(placeholder->isVisible());
}

TEST_F(WaveformEditorViewTest, recordingShowsTheLiveWaveformWithoutSelectionOrFocus)
{
    showView();
    // This file opens at zoom 17.6 with a selection and then gets the focus, so recording has a
    // zoom, a selection and a focus to take away.
    open(600, 0, 30);
    detail()->setFocus();
    Access::setRecordingState(vm(), recordingState());
    finishScrolling();
    auto* placeholder = view->findChild<WaveformPlaceholder*>();
    EXPECT_EQ(placeholder->text(), QStringLiteral("Wellenform wird während der Aufnahme aufgebaut …"));
    EXPECT_DOUBLE_EQ(view->zoom(), 1);
    EXPECT_EQ(detail()->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(detail()->hasFocus());
    EXPECT_FALSE(detail()->content()->logic().displayedSelection());
    EXPECT_DOUBLE_EQ(view->displayedDuration(), 1);
    // Until samples arrive the placeholder stays and the duration is 1 s. Two live samples are
    // enough to replace the text with the waveform.
    vm().recording().setLiveSamples({{0.5F, 0.3F}, {0.6F, 0.4F}});
    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_EQ(view->displayedSamples().size(), 2U);
}

TEST_F(WaveformEditorViewTest, handlesAreAdjustableSlidersWithGermanValues)
{
    showView();
    open(70, 40, 60);
    QAccessibleInterface* start = element("selection.start-handle");
    QAccessibleInterface* end = element("selection.end-handle");
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->role(), QAccessible::Slider);
    EXPECT_EQ(start->text(QAccessible::Name), QStringLiteral("Startpunkt"));
    EXPECT_EQ(end->text(QAccessible::Name), QStringLiteral("Endpunkt"));
    EXPECT_EQ(start->text(QAccessible::Value), QStringLiteral("0 Minuten, 40 Sekunden"));
    EXPECT_TRUE(start->text(QAccessible::Description).startsWith(QStringLiteral("Standardmäßig in Schritten")));
    EXPECT_DOUBLE_EQ(end->valueInterface()->maximumValue().toDouble(), 70);

    // A selection lasts at most 30 s here. Moving the start to 0 would make it 60 s long, so the
    // end is pulled from 60 s to 30 s.
    start->valueInterface()->setCurrentValue(0.0);
    EXPECT_DOUBLE_EQ(vm().project().selection()->start(), 0);
    EXPECT_DOUBLE_EQ(vm().project().selection()->end(), 30);
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Auswahlbeginn ändern"));

    vm().project().setSelection(TimeSelection(10, 20, 70));
    // 100 is first limited to the file's 70 s. From 10 s that would be 60 s long, so the start
    // follows to 40 s. Setting a handle's value also makes its boundary the active one.
    end->valueInterface()->setCurrentValue(100.0);
    EXPECT_DOUBLE_EQ(vm().project().selection()->start(), 40);
    EXPECT_DOUBLE_EQ(vm().project().selection()->end(), 70);
    EXPECT_EQ(vm().project().activeBoundary(), SelectionBoundary::end);
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Auswahlende ändern"));

    const QStringList actions = start->actionInterface()->actionNames();
    EXPECT_TRUE(actions.contains(QStringLiteral("Um 1 Sekunde verringern")));
    // An action is called by the name it is listed under. This one takes a whole second off, from
    // 40 s to 39 s, while Qt's standard increase action below uses the fine step of 0.01 s.
    start->actionInterface()->doAction(QStringLiteral("Um 1 Sekunde verringern"));
    EXPECT_DOUBLE_EQ(vm().project().selection()->start(), 39);
    EXPECT_EQ(vm().project().activeBoundary(), SelectionBoundary::start);
    start->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_NEAR(vm().project().selection()->start(), 39.01, 1e-9);
}

TEST_F(WaveformEditorViewTest, thePlayheadAndSelectionAreElementsOnlyWithASelection)
{
    showView();
    vm().project().setDocument(document(60));
    finishScrolling();
    QAccessibleInterface* content = QAccessible::queryAccessibleInterface(detail()->content());
    ASSERT_TRUE(content);
    // The count is taken before a selection exists, so the test needn't know how many other
    // children there are.
    const int withoutSelection = content->childCount();
    QAccessibleInterface* playhead = element("editor.playhead");
    ASSERT_TRUE(playhead);
    // The playhead's element can be found without a selection too; it is marked invisible instead
    // of being missing.
    EXPECT_TRUE(playhead->state().invisible);

    vm().project().setSelection(TimeSelection(10, 15.5, 60));
    vm().preview().setPlayhead(12);
    EXPECT_EQ(content->childCount(), withoutSelection + 4);
    EXPECT_FALSE(playhead->state().invisible);
    EXPECT_EQ(playhead->text(QAccessible::Name), QStringLiteral("Abspielposition"));
    EXPECT_EQ(playhead->text(QAccessible::Value), QStringLiteral("0 Minuten, 12 Sekunden"));
    // The playhead's range is the selection and not the file, so assistive technology moves it
    // between 10 s and 15.5 s.
    EXPECT_DOUBLE_EQ(playhead->valueInterface()->minimumValue().toDouble(), 10);
    EXPECT_DOUBLE_EQ(playhead->valueInterface()->maximumValue().toDouble(), 15.5);
    playhead->valueInterface()->setCurrentValue(14.0);
    EXPECT_DOUBLE_EQ(vm().preview().playhead(), 14);

    bool foundBody = false;
    for (int i = 0; i < content->childCount(); ++i) {
        QAccessibleInterface* child = content->child(i);
        if (child->text(QAccessible::Name) == QStringLiteral("Auswahl")) {
            foundBody = true;
            // Hundredths are spoken just when there are some: 10 s has none, while 15.5 s gets 50.
            EXPECT_EQ(child->text(QAccessible::Value),
                      QStringLiteral("0 Minuten, 10 Sekunden bis 0 Minuten, 15 Sekunden und 50 Hundertstel"));
            // The two lookups must agree, or assistive technology would lose its place among the
            // children.
            EXPECT_EQ(content->indexOfChild(child), i);
        }
    }
    EXPECT_TRUE(foundBody);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(detail())->text(QAccessible::Name),
              QStringLiteral("Wellenform-Editor"));
}

TEST_F(WaveformEditorViewTest, theBorderShowsFocusAndIncreasedContrast)
{
    showView();
    open(60, 0, 30);
    // Draws the widget into an image and takes the middle pixel of its top row, where the border
    // is. Grabbing paints at once, so no event loop turn is needed after a change.
    const auto topEdge = [this] {
        const QImage shot = detail()->grab().toImage();
        return QColor(shot.pixel(shot.width() / 2, 0));
    };
    const QPalette palette = detail()->palette();
    // Going through rgb drops the transparency, so the colour can be compared with a pixel.
    const QColor separator(palette.color(QPalette::Mid).rgb());
    // The focus colour takes the place of the separator, so the focus has to go first.
    detail()->clearFocus();
    EXPECT_EQ(topEdge(), separator);
    view->setAccessibilitySettings({false, true});
    EXPECT_NE(topEdge(), separator);
    EXPECT_LT(topEdge().lightness(), separator.lightness());
    detail()->setFocus();
    // Increased contrast is still on, so the focus colour has priority over the darker border.
    EXPECT_EQ(topEdge(), QColor(palette.color(QPalette::Highlight).rgb()));
}

TEST_F(WaveformEditorViewTest, bottomRowSitsBelowTheDetailAreaAndViewStateIsAnnounced)
{
    showView();
    SignalCount announcements(view.get(), &WaveformEditorView::viewStateChanged);
    open(600, 0, 30);
    EXPECT_GT(announcements.value(), 0);
    // The row has no parent here; the view becomes its parent and with that its owner.
    auto* row = new QWidget;
    row->setFixedHeight(42);
    view->setBottomRow(row);
    view->setDetailHeights(130, 190);
    QCoreApplication::processEvents();
    EXPECT_EQ(row->parentWidget(), view.get());
    // QRect's bottom is the last row inside the rectangle, so 1 leads to the edge, and 10 is the
    // gap between the two.
    EXPECT_EQ(row->geometry().top(), detail()->geometry().bottom() + 1 + 10);
    EXPECT_EQ(detail()->minimumSizeHint().height(), 130);
    EXPECT_EQ(detail()->sizeHint().height(), 190);
    const int before = announcements.value();
    // The fitted view starts at 0 s, so centring 300 s really has to scroll, and that movement
    // must be announced too.
    view->navigateFromOverview(300);
    finishScrolling();
    EXPECT_NEAR(visibleCentre(), 300, 0.5);
    EXPECT_GT(announcements.value(), before);
}

} // namespace
} // namespace belvane::test
