// The shown window at the sizes a user gives it: which panels stay on screen,
// what scrolls into view, and what keeps its height when the layout changes.
// "On screen" means inside the visible part of every scroll area and of the
// window.

#include "BelvaneApp/waveform/WaveformEditorView.h"
#include "BelvaneApp/window/EditorWindowView.h"
#include "BelvaneApp/controls/TimeValueField.h"
#include "tests/app/support/WindowViewFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace belvane::test {
namespace {

// Drives a shown editor window through resizes, an export result and typed input, and measures
// where its panels end up. The constructor ends a waveform analysis first, so each test starts
// with a drawn document. Tests size the window through `showAt` and `resizeTo`, which wait until
// the layout is at rest, then find widgets by object name and judge them by their rectangles in
// window coordinates. A widget looked up by name has to be fetched again after a resize if the
// test wants the one visible now.
class EditorWindowLayoutTest : public WindowViewFixture {
protected:
    EditorWindowLayoutTest()
    {
        startAnalysis(187.3);
        const WaveformAnalysisUpdate final(FakeWaveformAnalyzer::envelopeFor(187.3, 600), 1.0, true,
                                           WaveformAnalysisUpdate::Source::analysis);
        // The newest call is the one `startAnalysis` has just made. The update has to be yielded
        // before the stream is finished.
        analyzer->progressiveStream(analyzer->progressiveCalls().size() - 1).yield(final);
        analyzer->progressiveStream(analyzer->progressiveCalls().size() - 1).finish();
        settle();
    }

    void showAt(int width, int height)
    {
        window.resize(width, height);
        window.show();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        letLayoutSettle();
    }
    void resizeTo(int width, int height)
    {
        window.resize(width, height);
        letLayoutSettle();
    }
    // Layout switches and scrolls happen on later turns of the event loop.
    void letLayoutSettle()
    {
        settle();
        // The wait keeps the event loop running, so timers started by the first settle can fire;
        // the second settle handles what they queue.
        QTest::qWait(50);
        settle();
    }

    // Prefers a visible match when several widgets share a name. A hidden one is still returned,
    // which lets `onScreen` tell "hidden" from "does not exist" and lets tests reach the scroll
    // area that is not showing.
    template <typename T = QWidget>
    T* named(const QString& name) const
    {
        const QList<T*> all = window.findChildren<T*>(name);
        for (T* widget : all) {
            if (widget->isVisible())
                return widget;
        }
        return all.isEmpty() ? nullptr : all.front();
    }

    // The part of `widget` that the window shows: its rectangle clipped by
    // every ancestor up to the window, in window coordinates.
    QRect visiblePart(const QWidget* widget) const
    {
        QRect shown(widget->mapTo(&window, QPoint()), widget->size());
        // Example: a widget 60 px high at y 500, in a viewport that ends at y 540, leaves 40 px.
        // One scrolled out entirely leaves an empty rectangle.
        for (const QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            shown &= QRect(ancestor->mapTo(&window, QPoint()), ancestor->size());
            if (ancestor == &window)
                break;
        }
        return shown;
    }
    // Shown whole: visible and not clipped by a scroll area or the window.
    testing::AssertionResult onScreen(const QString& name) const
    {
        const QWidget* widget = named(name);
        if (!widget)
            return testing::AssertionFailure() << name.toStdString() << " does not exist";
        if (!widget->isVisible())
            return testing::AssertionFailure() << name.toStdString() << " is hidden";
        const QRect whole(widget->mapTo(&window, QPoint()), widget->size());
        // Compares the whole rectangle, so a cut in width fails too, although the message gives
        // only heights.
        if (visiblePart(widget) != whole)
            return testing::AssertionFailure() << name.toStdString() << " is cut: " << visiblePart(widget).height() << " of "
                                               << whole.height() << " px high shown";
        return testing::AssertionSuccess();
    }
    QScrollArea* scroller(const char* name) const { return named<QScrollArea>(QString::fromLatin1(name)); }

    static ExportVerification ringtoneExport()
    {
        return {QUrl::fromLocalFile(QStringLiteral("/home/nutzer/Musik/Sommerlied.m4r")), 20.0,
                QStringLiteral("AAC-LC / MPEG-4"), 44100.0, 2, 256000, 640000, true};
    }

    // Initialised after the base fixture, so `vm()` is ready, and destroyed before it.
    EditorWindowView window{&vm()};
};

const QStringList bottomOfTheColumn = {QStringLiteral("selection.inspector"), QStringLiteral("transport.play"),
                                       QStringLiteral("export.iphone"), QStringLiteral("export.save")};

TEST_F(EditorWindowLayoutTest, TheCompactColumnKeepsEveryPanelOnScreenWhenItFits)
{
    showAt(999, 720);
    // Without this guard the checks below could pass in the other layout and say nothing about the
    // column.
    ASSERT_FALSE(window.usesRegularLayout());
    for (const QString& name : bottomOfTheColumn)
        EXPECT_TRUE(onScreen(name));
    EXPECT_EQ(scroller("editor.compact")->verticalScrollBar()->maximum(), 0) << "nothing to scroll when all fits";
    // The same pointer is measured again after the shrink, so the view has to survive the resize.
    const auto* waveform = window.findChild<WaveformEditorView*>();
    EXPECT_GE(waveform->height(), waveform->minimumSizeHint().height()) << "the waveform takes what is left";

    // Too low for the column: it scrolls, and nothing is squeezed below its minimum.
    resizeTo(760, 540);
    EXPECT_GT(scroller("editor.compact")->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(waveform->height(), waveform->minimumSizeHint().height());
    resizeTo(999, 720);
    for (const QString& name : bottomOfTheColumn)
        EXPECT_TRUE(onScreen(name));
}

TEST_F(EditorWindowLayoutTest, TheResultOfAnExportAndTheStaleNoteScrollIntoView)
{
    struct Size { int width; int height; };
    // One window goes through all sizes, so each round inherits the state of the last; the
    // document seeded at the end clears it.
    for (const Size size : {Size{1080, 720}, Size{760, 598}, Size{760, 540}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        showAt(size.width, size.height);
        // Sets the result directly, so no export has to run.
        Access::setLastExport(vm(), ringtoneExport());
        letLayoutSettle();
        for (const char* name : {"export.result.title", "export.reveal"})
            EXPECT_TRUE(onScreen(QString::fromLatin1(name)));

        markChanged();
        letLayoutSettle();
        EXPECT_TRUE(onScreen(QStringLiteral("export.stale")));

        // A new document starts at the top, whatever the last one showed.
        seedProject(document(95.0), 30.0);
        letLayoutSettle();
        for (const char* name : {"editor.inspector", "editor.compact"})
            EXPECT_EQ(scroller(name)->verticalScrollBar()->value(), 0) << name;
    }
}

TEST_F(EditorWindowLayoutTest, ARefusalUnderATimeFieldIsShownWholeAndScrolledTo)
{
    const QString refusal = QStringLiteral("Ein Klingelton darf höchstens 30 Sekunden lang sein.");
    struct Size { int width; int height; };
    for (const Size size : {Size{1080, 720}, Size{760, 540}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        showAt(size.width, size.height);
        // Starts from the far end, so a field in view afterwards is not just there because the
        // area rested at the top.
        for (const char* name : {"editor.inspector", "editor.compact"})
            scroller(name)->verticalScrollBar()->setValue(scroller(name)->verticalScrollBar()->maximum());
        auto* duration = named<QLineEdit>(QStringLiteral("selection.duration"));
        ASSERT_NE(duration, nullptr);
        // Selecting all makes the keys replace the old time, and Return commits it.
        const auto type = [&](const QString& text) {
            duration->setFocus(Qt::MouseFocusReason);
            duration->selectAll();
            QTest::keyClicks(duration, text);
            QTest::keyClick(duration, Qt::Key_Return);
            letLayoutSettle();
        };
        // 45 s is over the 30 s limit named in the refusal.
        type(QStringLiteral("00:45.00"));
        auto* hint = named<QLabel>(QStringLiteral("selection.duration.validation"));
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->text(), refusal) << "shown whole, not elided";
        // The text alone would match even in a squeezed label, so the height is compared with what
        // the text needs at the current width.
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "the panel takes the wrapped height";
        for (const char* name : {"selection.duration", "selection.duration.validation", "selection.duration.30"})
            EXPECT_TRUE(onScreen(QString::fromLatin1(name)));

        // An accepted value turns the same label back into the format hint and reaches the
        // project's selection.
        type(QStringLiteral("00:20.00"));
        EXPECT_EQ(hint->text(), QStringLiteral("mm:ss.SS"));
        EXPECT_DOUBLE_EQ(vm().project().selection()->duration(), 20.0);
    }
}

TEST_F(EditorWindowLayoutTest, TheQuickLengthButtonsKeepTheirHeightInEveryArrangement)
{
    struct Step { int width; int height; };
    showAt(1080, 720);
    // The smallest size is reached from 1080, 999 and 1600 px wide, so a height lost in any of
    // these switches shows up.
    for (const Step step : {Step{760, 540}, Step{1080, 720}, Step{999, 720}, Step{760, 540}, Step{1600, 1000}, Step{760, 540}}) {
        SCOPED_TRACE(testing::Message() << step.width << "x" << step.height);
        resizeTo(step.width, step.height);
        for (const int seconds : {10, 20, 30}) {
            // Looked up after each resize, for example as `selection.duration.10`, to get the
            // button now visible.
            const auto* button = named<QPushButton>(QStringLiteral("selection.duration.%1").arg(seconds));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            EXPECT_GE(button->height(), button->sizeHint().height()) << seconds;
        }
    }
}

} // namespace
} // namespace belvane::test
