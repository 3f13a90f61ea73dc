/*
 * Exercises the row under the detail waveform inside a real editor and a shown window, with the
 * project, preview and analysis models behind them. Input goes in through the row's buttons,
 * slider and strip or through the models, and each test then checks that the other side followed.
 * The fixture's build has to run first in each test, because it fills the models, creates the
 * widgets and looks up the controls that the tests use. Layout and scrolling finish only in the
 * event loop, so tests let it run before they read geometry or the visible range.
 */
#include "BelvaneApp/waveform/LevelMeter.h"
#include "BelvaneApp/waveform/OverviewWaveformView.h"
#include "BelvaneApp/waveform/WaveformBottomRow.h"
#include "BelvaneApp/waveform/WaveformDetailArea.h"
#include "BelvaneApp/waveform/WaveformEditorView.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace belvane {
namespace {

// Longer than the scroll animation of the detail view.
constexpr int settleAnimationMs = 300;

// The window is a member of the derived fixture, so it and its child widgets are destroyed before
// the base fixture is.
class WaveformBottomRowTest : public test::EditorViewModelFixture {
protected:
    // A document of `duration` seconds with `selectionStart` ... `selectionEnd`
    // selected and an envelope of one sample per second, in a panel `width` wide.
    void build(double duration, std::optional<std::pair<double, double>> selected, int width = 900)
    {
        test::useFixedViewLook();
        // The models are filled before the views exist, so the row has to pick up its first state
        // from them and not from change signals.
        vm().project().setDocument(document(duration));
        if (selected)
            vm().project().setSelection(selection(selected->first, selected->second, duration));
        const auto count = static_cast<std::size_t>(duration);
        vm().analysis().setEnvelope(WaveformEnvelope(std::vector<WaveformSample>(count, WaveformSample(0.6F, 0.3F)),
                                                         duration, 44100, static_cast<std::int64_t>(duration * 44100)));
        auto* layout = new QVBoxLayout(&window);
        // Without margins the editor spans the whole window, so a window width chosen by a test is
        // also the width the row has to arrange itself in.
        layout->setContentsMargins(0, 0, 0, 0);
        editor = new WaveformEditorView(&vm(), &window);
        row = new WaveformBottomRow(&vm(), editor, editor);
        editor->setBottomRow(row);
        layout->addWidget(editor);
        window.resize(width, 360);
        window.show();
        settleLayout();
        // The strip, the slider and two buttons are found by object name, the zoom buttons by
        // their text. Renaming either in the view fails the assertion below, which also requires
        // this method to return void.
        overview = row->findChild<OverviewWaveformView*>(QStringLiteral("editor.overview"));
        slider = row->findChild<QSlider*>(QStringLiteral("editor.zoom"));
        zoomOut = button(QStringLiteral("Verkleinern"));
        zoomIn = button(QStringLiteral("Vergrößern"));
        ASSERT_TRUE(overview && slider && zoomOut && zoomIn);
    }

    // Compares the exact text and gives null if no button has it. The zoom buttons show only an
    // icon, yet still carry their text.
    QToolButton* button(const QString& title) const
    {
        for (QToolButton* candidate : row->findChildren<QToolButton*>())
            if (candidate->text() == title)
                return candidate;
        return nullptr;
    }

    // Layout requests are posted events, and handling one can post the next, so a single pass may
    // leave geometry from before the change.
    static void settleLayout()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // What a screen reader is told as the slider's value, not a text drawn on screen.
    QString sliderValueText() const
    {
        return QAccessible::queryAccessibleInterface(slider)->text(QAccessible::Value);
    }

    // The middle of the visible range in seconds, the value to compare after a click on the strip.
    double visibleCentre() const { return (editor->visibleStart() + editor->visibleEnd()) / 2; }

    QWidget window;
    WaveformEditorView* editor = nullptr;
    WaveformBottomRow* row = nullptr;
    OverviewWaveformView* overview = nullptr;
    QSlider* slider = nullptr;
    QToolButton* zoomOut = nullptr;
    QToolButton* zoomIn = nullptr;
};

TEST_F(WaveformBottomRowTest, zoomButtonsStepByOneAndAHalfAndStopAtTheLimits)
{
    build(60, std::pair(0.0, 30.0));
    EXPECT_EQ(vm().project().zoom(), 1.0);
    EXPECT_FALSE(zoomOut->isEnabled());
    EXPECT_TRUE(zoomIn->isEnabled());
    EXPECT_EQ(zoomOut->toolTip(), QStringLiteral("Verkleinern"));
    EXPECT_EQ(zoomIn->toolTip(), QStringLiteral("Vergrößern"));
    EXPECT_EQ(zoomIn->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // The slider holds thousandths of the zoom, so 1000 to 12000 stands for a zoom of 1 to 12.
    EXPECT_EQ(slider->minimum(), 1000);
    EXPECT_EQ(slider->maximum(), 12000);
    EXPECT_EQ(slider->width(), 112);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(slider)->text(QAccessible::Name), QStringLiteral("Wellenform-Zoom"));
    EXPECT_EQ(sliderValueText(), QStringLiteral("100 Prozent"));

    QTest::mouseClick(zoomIn, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(vm().project().zoom(), 1.5);
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(vm().project().zoom(), 2.25);
    // Two steps in give 1.5 * 1.5 = 2.25, which is 2250 on the slider.
    EXPECT_EQ(slider->value(), 2250);
    QTest::mouseClick(zoomOut, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(vm().project().zoom(), 1.5);

    struct Row { double zoom; bool outEnabled; bool inEnabled; QString value; };
    // A zoom within about a thousandth of a limit counts as being there: 1.0005 disables zooming
    // out and 11.999 zooming in, while 11.998 does not. Percentages are cut, not rounded, so
    // 11.998 reads 1199. Still, 1.15 has to read 115, although 1.15 * 100 falls just below 115 in
    // floating point.
    const Row rows[] = {
        {1.0005, false, true, QStringLiteral("100 Prozent")},
        {1.15, true, true, QStringLiteral("115 Prozent")},
        {8, true, true, QStringLiteral("800 Prozent")},
        {11.998, true, true, QStringLiteral("1199 Prozent")},
        {11.999, true, false, QStringLiteral("1199 Prozent")},
        {50, true, false, QStringLiteral("1200 Prozent")},
    };
    for (const Row& r : rows) {
        editor->setZoom(r.zoom);
        EXPECT_EQ(zoomOut->isEnabled(), r.outEnabled) << r.zoom;
        EXPECT_EQ(zoomIn->isEnabled(), r.inEnabled) << r.zoom;
        EXPECT_EQ(sliderValueText(), r.value) << r.zoom;
    }
    // A full step would pass the limit, 1.2 / 1.5 = 0.8 here and 11 * 1.5 = 16.5 below, so the
    // zoom has to stop exactly on 1 and 12.
    editor->setZoom(1.2);
    QTest::mouseClick(zoomOut, Qt::LeftButton);
    EXPECT_EQ(vm().project().zoom(), 1.0);
    editor->setZoom(11);
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    EXPECT_EQ(vm().project().zoom(), 12.0);
}

TEST_F(WaveformBottomRowTest, theSliderZoomsOnEveryValueWhileItIsDragged)
{
    build(60, std::pair(0.0, 30.0));
    test::SignalCount zoomChanges(&vm().project(), &ProjectModel::zoomChanged);
    // The handle's place depends on the style, so the style is asked for it with the slider's own
    // range and value. A press beside the handle could step the slider by a page and start no
    // drag.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->value();
    option.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QPoint point = handle.center();
    QTest::mousePress(slider, Qt::LeftButton, {}, point);
    // The zoom starts at its minimum, so the handle has room to travel 80 px to the right.
    for (int step = 0; step < 4; ++step) {
        point += QPoint(20, 0);
        QTest::mouseMove(slider, point);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, point);
    // At least one change for each of the four moves. A slider that reported its value only on
    // release would give a single one.
    EXPECT_GE(zoomChanges.value(), 4);
    EXPECT_GT(vm().project().zoom(), 5.0);
    EXPECT_EQ(slider->value(), static_cast<int>(std::lround(vm().project().zoom() * 1000)));

    const double before = vm().project().zoom();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Left);
    // One arrow key is a step of 100 on the slider, a tenth of the zoom.
    EXPECT_NEAR(vm().project().zoom(), before - 0.1, 1e-9);
}

TEST_F(WaveformBottomRowTest, fitsTheSelectionAndShowsTheWholeFile)
{
    build(600, std::pair(0.0, 30.0));
    auto* fit = row->findChild<QToolButton*>(QStringLiteral("editor.fit-selection"));
    auto* all = row->findChild<QToolButton*>(QStringLiteral("editor.show-all"));
    ASSERT_TRUE(fit && all);
    EXPECT_EQ(fit->text(), QStringLiteral("Auswahl einpassen"));
    EXPECT_EQ(fit->toolTip(), QStringLiteral("Die Auswahl bildschirmfüllend anzeigen"));
    EXPECT_EQ(all->text(), QStringLiteral("Gesamte Datei"));
    EXPECT_EQ(all->toolTip(), QStringLiteral("Die gesamte Datei anzeigen"));
    // The long file opens already fitted to its selection. 600 s / 30 s = 20 would fill the width
    // edge to edge, and 88 % of that is 17.6, which leaves a margin around the selection.
    EXPECT_NEAR(vm().project().zoom(), 17.6, 1e-9);

    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(vm().project().zoom(), 1.0);
    EXPECT_FALSE(zoomOut->isEnabled());
    // At zoom 1 the detail view shows everything, so the frame is as wide as the strip.
    EXPECT_EQ(overview->viewportRect().width(), overview->width());
    QTest::mouseClick(fit, Qt::LeftButton);
    EXPECT_NEAR(vm().project().zoom(), 17.6, 1e-9);

    // With no selection there is nothing to fit, and the button has to leave the zoom at 1.
    vm().project().setSelection(std::nullopt);
    QTest::mouseClick(all, Qt::LeftButton);
    QTest::mouseClick(fit, Qt::LeftButton);
    EXPECT_EQ(vm().project().zoom(), 1.0);
}

TEST_F(WaveformBottomRowTest, theStripFramesWhatTheDetailViewShows)
{
    build(60, std::pair(0.0, 30.0));
    EXPECT_EQ(row->viewportStartFraction(), 0.0);
    EXPECT_EQ(row->viewportLengthFraction(), 1.0);
    EXPECT_FALSE(overview->peakLineXs().empty());
    EXPECT_EQ(overview->selectionBandRect()->width(), overview->width() / 2.0);

    editor->setZoom(4);
    // A scroll animation still running would move the bar again after the position is set below.
    QTest::qWait(settleAnimationMs);
    const double viewport = editor->viewportWidth();
    // At zoom 4 the content is four viewports wide. Scrolled by two of them, the view starts at 2
    // / 4 of the file and shows 1 / 4 of it.
    editor->detailArea()->horizontalScrollBar()->setValue(static_cast<int>(2 * viewport));
    EXPECT_DOUBLE_EQ(row->viewportStartFraction(), 0.5);
    EXPECT_DOUBLE_EQ(row->viewportLengthFraction(), 0.25);
    const QRectF frame = overview->viewportRect();
    EXPECT_DOUBLE_EQ(frame.x(), overview->width() / 2.0);
    EXPECT_DOUBLE_EQ(frame.width(), overview->width() / 4.0);

    vm().project().setSelection(selection(45, 50, 60));
    // 45 of 60 s is three quarters along the strip.
    EXPECT_DOUBLE_EQ(overview->selectionBandRect()->x(), overview->width() * 0.75);
    test::saveScreenshot(&window, QStringLiteral("waveform-bottom-row-zoomed"));
}

TEST_F(WaveformBottomRowTest, clickingOrDraggingTheStripScrollsThereWhileThePlayheadStaysInTheSelection)
{
    build(600, std::pair(0.0, 30.0));
    const int width = overview->width();
    // Works from the whole pixel that is clicked, because width * 3 / 4 is cut to an integer and
    // need not be exactly 450 s.
    const auto timeAt = [width](int x) { return 600.0 * x / width; };
    // One pixel of the detail view, in seconds.
    const double pixel = 600.0 / (editor->viewportWidth() * vm().project().zoom());
    QTest::mouseClick(overview, Qt::LeftButton, {}, QPoint(width * 3 / 4, 20));
    QTest::qWait(settleAnimationMs);
    // The click asks for about 450 s, but the playhead is held at the end of the selection, 30 s,
    // while the view scrolls all the way.
    EXPECT_EQ(vm().preview().playhead(), 30.0);
    // The scroll bar moves in whole pixels, so the centre can miss the time by a little. Two
    // detail pixels are allowed.
    EXPECT_NEAR(visibleCentre(), timeAt(width * 3 / 4), 2 * pixel);

    QTest::mousePress(overview, Qt::LeftButton, {}, QPoint(width / 4, 20));
    QTest::mouseMove(overview, QPoint(width / 2, 20));
    QTest::mouseRelease(overview, Qt::LeftButton, {}, QPoint(width / 2, 20));
    QTest::qWait(settleAnimationMs);
    EXPECT_NEAR(visibleCentre(), timeAt(width / 2), 2 * pixel);

    // Inside the selection the playhead goes there too.
    QTest::mouseClick(overview, Qt::LeftButton, {}, QPoint(width / 40, 20));
    EXPECT_DOUBLE_EQ(vm().preview().playhead(), timeAt(width / 40));
}

TEST_F(WaveformBottomRowTest, theControlsMoveBelowTheStripWhenTheyDoNotFitBesideIt)
{
    build(60, std::pair(0.0, 30.0), 1200);
    QWidget* controls = zoomIn->parentWidget();
    EXPECT_TRUE(row->showsWideArrangement());
    EXPECT_GE(overview->width(), 220);
    EXPECT_GT(controls->x(), overview->geometry().right());
    EXPECT_EQ(overview->height(), 42);
    test::saveScreenshot(&window, QStringLiteral("waveform-bottom-row-wide"));

    // The narrowest width for one line: 220 px for the strip, a gap of 12 px and the controls at
    // their preferred width. One pixel less has to wrap.
    const int tight = 220 + 12 + controls->sizeHint().width();
    struct Row { int width; bool wide; };
    for (const Row r : {Row{tight - 1, false}, Row{tight, true}, Row{500, false}}) {
        window.resize(r.width, 360);
        settleLayout();
        EXPECT_EQ(row->showsWideArrangement(), r.wide) << r.width;
        if (r.wide)
            continue;
        // In the narrow arrangement the strip takes the full width and the controls sit below it,
        // flush right. QRect's right() and bottom() name the last pixel inside, hence the width()
        // - 1.
        const QRect strip = overview->geometry();
        EXPECT_EQ(strip.width(), row->width()) << r.width;
        EXPECT_GE(controls->y(), strip.bottom() + 8) << r.width;
        EXPECT_EQ(controls->geometry().right(), row->width() - 1) << r.width;
    }
    test::saveScreenshot(&window, QStringLiteral("waveform-bottom-row-narrow"));

    // The panel's width in the smallest window (760 px less its insets) and in a large one.
    for (const int width : {720, 1640}) {
        window.resize(width, 360);
        settleLayout();
        EXPECT_TRUE(row->showsWideArrangement()) << width;
        test::saveScreenshot(&window, QStringLiteral("waveform-bottom-row-%1").arg(width));
    }
}

TEST_F(WaveformBottomRowTest, whileRecordingShowsTheLiveRowWithTheLevel)
{
    build(60, std::pair(0.0, 30.0));
    auto* meter = row->findChild<LevelMeter*>();
    ASSERT_NE(meter, nullptr);
    EXPECT_FALSE(meter->isVisible());
    EXPECT_TRUE(overview->isVisible());

    // The state goes in first, then the elapsed time and level that belong to a running recording.
    test::Access::setRecordingState(vm(), recordingState());
    test::Access::setRecordingElapsed(vm(), 12.5);
    test::Access::setLiveLevel(vm(), 0.42F);
    settleLayout();
    EXPECT_TRUE(row->showsLiveRow());
    EXPECT_FALSE(overview->isVisible());
    EXPECT_FALSE(slider->isVisible());
    EXPECT_TRUE(meter->isVisible());
    // The caption is searched among all labels and has to be visible as well, since a label that
    // is merely hidden is still found as a child.
    const QList<QLabel*> labels = row->findChildren<QLabel*>();
    const bool captionShown = std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
        return label->isVisible() && label->text() == QStringLiteral("Live-Wellenform");
    });
    EXPECT_TRUE(captionShown);
    EXPECT_EQ(meter->valueText(), QStringLiteral("42 Prozent"));
    test::saveScreenshot(&window, QStringLiteral("waveform-bottom-row-live"));
    // A level that is not a number has to read as 0, not reach the percentage.
    test::Access::setLiveLevel(vm(), std::nanf(""));
    EXPECT_EQ(meter->valueText(), QStringLiteral("0 Prozent"));

    // Preparing and stopping are no live recording.
    test::Access::setRecordingState(vm(), RecordingState::Idle{});
    settleLayout();
    EXPECT_FALSE(row->showsLiveRow());
    EXPECT_TRUE(overview->isVisible());
    EXPECT_FALSE(meter->isVisible());
}

// Every update of the analysis reaches the strip without a copy of the
// samples: it reads the view model's own, and shows the newest of them.
TEST_F(WaveformBottomRowTest, theOverviewReadsTheViewModelsSamplesInPlace)
{
    build(240, std::pair(0.0, 30.0));
    // Equal addresses prove that the strip reads the model's own vector. Equal contents would also
    // hold for a copy.
    EXPECT_EQ(&overview->samples(), &vm().analysis().envelope().samples());
    const QColor base = overview->palette().color(QPalette::Base);
    // Row 6 lies above a 0.6 peak's reach and below a full-scale one's.
    const auto markedInRow6 = [&] {
        const QImage image = overview->grab().toImage();
        int marked = 0;
        for (int x = 0; x < image.width(); ++x)
            marked += image.pixelColor(x, 6) != base ? 1 : 0;
        return marked;
    };
    // The selection band or the frame can mark pixels in this row as well, so the later count is
    // compared with this one and not with zero.
    const int quiet = markedInRow6();
    vm().analysis().setEnvelope(WaveformEnvelope(std::vector<WaveformSample>(240, WaveformSample(1.0F, 0.5F)), 240,
                                                     44100, 240 * 44100));
    settleLayout();
    // Replacing the envelope can change where its samples are stored, so the strip has to be
    // pointed at the new vector before it paints again.
    EXPECT_EQ(&overview->samples(), &vm().analysis().envelope().samples());
    EXPECT_EQ(overview->samples().front().peak(), 1.0F);
    EXPECT_GT(markedInRow6(), quiet + overview->width() / 4);
}

} // namespace
} // namespace belvane
