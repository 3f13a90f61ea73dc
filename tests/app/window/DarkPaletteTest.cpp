// The window's screens with a dark palette set at start (the desktop's Breeze
// Dark scheme): the choices a user makes stay visible, and the screenshots of
// every screen are for a person to look at.
#include "BelvaneApp/controls/BoundaryPicker.h"
#include "BelvaneApp/window/EditorWindowView.h"
#include "BelvaneApp/dialogs/IPhoneHandoffDialog.h"
#include "BelvaneApp/dialogs/RecordingAuthorizationFlow.h"
#include "tests/app/support/WindowViewFixture.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

namespace belvane::test {
namespace {

// The sum of the differences in red, green and blue: 0 for equal colours, 765 between black and
// white. Alpha is left out.
int colourDistance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The fill of a segment beside its text.
QColor fillOf(const QImage& picture, const QWidget* picker, const QToolButton* segment)
{
    // The point lies six pixels in from the segment's left edge at half its height. It is mapped
    // to the picker because the picture has the picker's top left corner as its origin.
    const QPoint inside = segment->mapTo(picker, QPoint(6, segment->height() / 2));
    // The picture counts device pixels and the widgets logical ones: at a ratio of 2, the point
    // (6, 15) is read at (12, 30).
    const qreal scale = picture.devicePixelRatio();
    return picture.pixelColor(QPoint(static_cast<int>(inside.x() * scale), static_cast<int>(inside.y() * scale)));
}

class DarkPaletteTest : public WindowViewFixture {
protected:
    // The palette belongs to the whole application, so the light look is put back for the tests
    // that follow, also after a failed one.
    ~DarkPaletteTest() override { useFixedViewLook(); }
};

TEST_F(DarkPaletteTest, TheChosenBoundaryStandsOutInEitherPalette)
{
    seedProject(document(60.0), 30.0);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        if (dark)
            useDarkViewLook();
        else
            useFixedViewLook();
        // Each palette gets a window of its own, built after the look is set, so nothing carries
        // over from the other one.
        QWidget window;
        // The window is the picker's parent and deletes it at the end of the pass.
        auto* picker = new BoundaryPicker(&vm(), &window);
        picker->move(10, 10);
        window.resize(200, 90);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto* start = picker->findChild<QToolButton*>(QStringLiteral("selection.boundary.start"));
        const auto* end = picker->findChild<QToolButton*>(QStringLiteral("selection.boundary.end"));
        // Both choices are gone through, so each segment is seen checked and unchecked, whichever
        // was active at first.
        for (const SelectionBoundary chosen : {SelectionBoundary::end, SelectionBoundary::start}) {
            vm().project().setActiveBoundary(chosen);
            settle();
            const bool startChosen = chosen == SelectionBoundary::start;
            // The colours below are assigned by which segment should be checked; if the buttons
            // disagreed, the comparison would mean nothing, so the test stops here.
            ASSERT_EQ(start->isChecked(), startChosen);
            const QImage picture = picker->grab().toImage();
            const QColor checked = fillOf(picture, picker, startChosen ? start : end);
            const QColor other = fillOf(picture, picker, startChosen ? end : start);
            // 90 is the sum over the channels, for example 30 in each.
            EXPECT_GE(colourDistance(checked, other), 90)
                << "checked " << checked.name().toStdString() << " against " << other.name().toStdString();
            // Contrast alone would also pass with a wrong colour, so the checked fill must lie
            // close to the palette's own highlight, with some room for the style's shading.
            EXPECT_LE(colourDistance(checked, QApplication::palette().color(QPalette::Highlight)), 60)
                << "the checked segment takes the palette's highlight, not " << checked.name().toStdString();
        }
        // The last pass chose the start, so that is what the picture shows.
        saveScreenshot(&window, dark ? QStringLiteral("boundary-picker-dark") : QStringLiteral("boundary-picker-light"));
    }
}

TEST_F(DarkPaletteTest, ScreenshotsOfEveryScreen)
{
    // The palette is in place before the window is built, as it is when the application starts on
    // a dark desktop.
    useDarkViewLook();
    EditorWindowView window(&vm());
    window.resize(1080, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    saveScreenshot(&window, QStringLiteral("dark-welcome"));

    window.requestRecording(PendingRecordingAuthorization::systemAudio);
    settle();
    ASSERT_NE(window.authorizationFlow()->dialog(), nullptr);
    saveScreenshot(window.authorizationFlow()->dialog(), QStringLiteral("dark-consent"));
    // The consent dialog has to go before the analysis starts, or it would lie over the next
    // screens.
    window.authorizationFlow()->dialog()->reject();
    settle();

    startAnalysis(187.3);
    reportAnalysisProgress(0.4);
    saveScreenshot(&window, QStringLiteral("dark-analysing"));
    // The closing update of the analysis: progress 1.0 and marked as final, so the editor leaves
    // its analysing state.
    const WaveformAnalysisUpdate final(FakeWaveformAnalyzer::envelopeFor(187.3, 600), 1.0, true,
                                       WaveformAnalysisUpdate::Source::analysis);
    // The newest call's stream belongs to the running analysis. The update is sent before
    // finish(), since a finished stream carries nothing more.
    analyzer->progressiveStream(analyzer->progressiveCalls().size() - 1).yield(final);
    analyzer->progressiveStream(analyzer->progressiveCalls().size() - 1).finish();
    settle();
    for (const QSize size : {QSize(1080, 720), QSize(760, 540), QSize(1600, 1000)}) {
        window.resize(size);
        settle();
        // A real pause gives work that runs on timers after the resize time to finish before the
        // picture is taken.
        QTest::qWait(300);
        saveScreenshot(&window, QStringLiteral("dark-editor-%1x%2").arg(size.width()).arg(size.height()));
    }
    window.resize(1080, 720);
    // Recording a finished export is enough to raise the hand-off dialog; no export runs and the
    // file need not exist.
    Access::setLastExport(vm(), ExportVerification(QUrl::fromLocalFile(QStringLiteral("/home/nutzer/Musik/Sommerlied.m4a")), 20.0,
                                                   QStringLiteral("AAC-LC / MPEG-4"), 44100.0, 2, 256000, 640000, true));
    settle();
    QTest::qWait(100);
    auto* dialog = window.findChild<IPhoneHandoffDialog*>();
    ASSERT_NE(dialog, nullptr);
    saveScreenshot(dialog, QStringLiteral("dark-handoff"));
    dialog->reject();
    settle();
    saveScreenshot(&window, QStringLiteral("dark-exported"));

    vm().setAlert(EditorAlert::make(QStringLiteral("Wiedergabe nicht möglich"),
                                    QStringLiteral("Der Audiodienst hat die Verbindung abgelehnt.")));
    settle();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    saveScreenshot(QApplication::activeModalWidget(), QStringLiteral("dark-alert"));
    // Taking the alert back closes its dialog, so no modal dialog is left when the window goes.
    vm().setAlert(std::nullopt);
    settle();
}

} // namespace
} // namespace belvane::test
