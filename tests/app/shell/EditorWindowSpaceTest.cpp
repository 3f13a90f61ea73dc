// Space on the shown window with its menu commands: the focused control that
// uses Space itself gets it (a button is pressed, a box is ticked, a field
// types it), the waveform editor plays and pauses with it, and round again.
#include "BelvaneApp/shell/BelvaneCommands.h"
#include "BelvaneApp/waveform/WaveformDetailArea.h"
#include "BelvaneApp/window/EditorWindowView.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

namespace belvane::test {
namespace {

// Sends Space to one control after another in the shown window and watches both the control's own
// reaction and the preview player. The commands, a seeded project and an active window are set up
// first, because the key is meant to reach either the focused control or the play command. The
// single test is one continuous sequence: the preview's state and the number of starts carry over
// from step to step, so the steps cannot be reordered freely.
class EditorWindowSpaceTest : public EditorViewModelFixture {
protected:
    EditorWindowSpaceTest()
    {
        useFixedViewLook();
        new BelvaneCommands(window.get(), &vm(), window->undoStack(), [] {}, [] {});
        seedProject(document(60.0), 30.0);
        showActive(window.get(), EditorWindowView::defaultSize);
    }
    template <typename Widget = QWidget>
    Widget* named(const char* name) const
    {
        // Null when the name or the widget type does not match.
        return window->findChild<Widget*>(QString::fromLatin1(name));
    }
    WaveformDetailArea* waveform() const { return window->findChild<WaveformDetailArea*>(); }
    void pressSpaceOn(QWidget* widget)
    {
        widget->setFocus(Qt::TabFocusReason);
        settle();
        // Confirms that the widget really took the focus; otherwise the key is not sent and the
        // checks that follow in the test fail.
        ASSERT_EQ(QApplication::focusWidget(), widget) << widget->objectName().toStdString();
        QTest::keyClick(widget, Qt::Key_Space);
        settle();
    }
    // The number of starts is a running total for the whole test, not the starts since the last
    // call.
    void expectPreview(bool playing, std::size_t starts)
    {
        EXPECT_EQ(vm().preview().isPlaying(), playing);
        EXPECT_EQ(previewer->playCalls().size(), starts);
    }

    std::unique_ptr<EditorWindowView> window = std::make_unique<EditorWindowView>(&vm());
};

TEST_F(EditorWindowSpaceTest, AFocusedControlKeepsSpaceAndTheWaveformPlaysAndPausesWithIt)
{
    ASSERT_TRUE(vm().canPreview());
    const char* const buttons[] = {"editor.show-all", "export.fade-in", "transport.loop"};
    for (const char* name : buttons) {
        SCOPED_TRACE(name);
        auto* button = named<QAbstractButton>(name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        // Counts clicks from here on, so one Space must give exactly one, neither none nor two.
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        pressSpaceOn(button);
        EXPECT_EQ(pressed.count(), 1) << "Space presses the focused control";
        expectPreview(false, 0);
    }
    auto* start = named<QLineEdit>("selection.start");
    ASSERT_NE(start, nullptr);
    pressSpaceOn(start);
    EXPECT_TRUE(start->text().contains(QLatin1Char(' '))) << "a field types the space";
    expectPreview(false, 0);
    // For the slider it is enough that Space does not reach the preview; its value is not checked.
    pressSpaceOn(named<QSlider>("editor.zoom"));
    expectPreview(false, 0);

    pressSpaceOn(waveform());
    expectPreview(true, 1);
    // The second Space pauses: playing turns false while the total of starts stays at 1.
    pressSpaceOn(waveform());
    EXPECT_TRUE(vm().preview().isPlaybackPaused());
    expectPreview(false, 1);

    // Paused, a focused box is ticked and the preview stays paused.
    auto* fadeIn = named<QAbstractButton>("export.fade-in");
    // Read now instead of assumed, since the loop above has already pressed this same control
    // once.
    const bool ticked = fadeIn->isChecked();
    pressSpaceOn(fadeIn);
    EXPECT_NE(fadeIn->isChecked(), ticked);
    EXPECT_TRUE(vm().preview().isPlaybackPaused());
    expectPreview(false, 1);

    pressSpaceOn(waveform());
    EXPECT_TRUE(vm().preview().isPlaying()) << "Space resumes";
}

} // namespace
} // namespace belvane::test
