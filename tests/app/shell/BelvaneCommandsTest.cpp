// The menu bar: which items are enabled or shown in which state, the loop
// item's single flip, the shortcuts reaching their operations, and the bar
// that start-up failure leaves.

#include "BelvaneApp/shell/BelvaneCommands.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

namespace belvane::test {
namespace {

// Puts the real menu bar on a real window above the fixture's view model. Tests change the model,
// read the items, and trigger them as a user would.
class BelvaneCommandsTest : public EditorViewModelFixture {
protected:
    BelvaneCommandsTest()
    {
        useFixedViewLook();
        window.setCentralWidget(new QWidget);
        // The two callbacks only count, so triggering an item neither opens a dialog nor ends the
        // test program.
        commands = new BelvaneCommands(&window, &vm(), &undoStack, [this] { ++openDialogs; }, [this] { ++quits; });
    }
    // Gives nullptr for a text that no item has. The playback item changes its text with the
    // state: the tests look for it as "Wiedergabe", as "Pause" while playing and as "Fortsetzen"
    // while paused.
    QAction* item(const char* text) { return commands->action(QString::fromUtf8(text)); }
    QStringList menuTitles() const
    {
        QStringList titles;
        for (QAction* menu : window.menuBar()->actions())
            titles << menu->text();
        return titles;
    }

    // The window carries the menu bar that menuTitles() reads.
    QMainWindow window;
    BelvaneCommands* commands = nullptr;
    int openDialogs = 0;
    int quits = 0;
};

TEST_F(BelvaneCommandsTest, MenusStandInOrderWithTheirShortcuts)
{
    EXPECT_EQ(menuTitles(), (QStringList{"Datei", "Bearbeiten", "Aufnahme", "Wiedergabe", "Export"}));
    struct Row { const char* text; QKeySequence key; };
    const Row rows[] = {
        {"Audiodatei öffnen …", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Beenden", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"Systemaudio aufnehmen …", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)},
        {"Audioeingang aufnehmen", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
        {"Aufnahme stoppen", QKeySequence(Qt::CTRL | Qt::Key_Period)},
        {"Wiedergabe", QKeySequence(Qt::Key_Space)},
        {"Auswahl wiederholen", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"Zum Auswahlstart", QKeySequence(Qt::CTRL | Qt::Key_Left)},
        {"Zum Auswahlende", QKeySequence(Qt::CTRL | Qt::Key_Right)},
        {"Als Klingelton sichern …", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"Export abbrechen", QKeySequence(Qt::Key_Escape)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Guards the dereference below. A missing item ends the whole test, with the trace naming
        // its text.
        ASSERT_NE(item(row.text), nullptr);
        EXPECT_EQ(item(row.text)->shortcut(), row.key);
    }
}

TEST_F(BelvaneCommandsTest, AnEmptyProjectOffersOnlyOpeningAndRecordingAfterConsent)
{
    EXPECT_TRUE(item("Audiodatei öffnen …")->isEnabled());
    item("Audiodatei öffnen …")->trigger();
    EXPECT_EQ(openDialogs, 1) << "the window shows its open dialog";
    EXPECT_FALSE(item("Systemaudio aufnehmen …")->isEnabled()) << "no consent yet";
    EXPECT_FALSE(item("Wiedergabe")->isEnabled());
    EXPECT_FALSE(item("Auswahl wiederholen")->isEnabled());
    EXPECT_FALSE(item("Zum Auswahlstart")->isEnabled());
    EXPECT_FALSE(item("Als Klingelton sichern …")->isEnabled());
    EXPECT_FALSE(item("Aufnahme stoppen")->isVisible());
    EXPECT_FALSE(item("Export abbrechen")->isVisible());

    // The same item object must become enabled at once, without the menu being rebuilt by the
    // test.
    vm().recording().setContentAuthorized(true);
    EXPECT_TRUE(item("Systemaudio aufnehmen …")->isEnabled());
    // Recording an input also needs a selected device, so the expectation is taken from the model
    // and not fixed.
    EXPECT_EQ(item("Audioeingang aufnehmen")->isEnabled(), vm().devices().selectedInputDeviceID().has_value());
}

TEST_F(BelvaneCommandsTest, ItemsFollowTheProjectsState)
{
    seedProject(document(60.0), 30.0);
    EXPECT_TRUE(item("Auswahl wiederholen")->isEnabled());
    EXPECT_TRUE(item("Zum Auswahlstart")->isEnabled());
    EXPECT_EQ(item("Wiedergabe")->isEnabled(), vm().canPreview());

    // Access sets the state directly, with no real playback, recording or export behind it. Each
    // state is taken back before the next one, so that no check sees two at once.
    Access::setPlaying(vm(), true);
    EXPECT_EQ(item("Pause")->text(), QStringLiteral("Pause"));
    Access::setPlaying(vm(), false);
    Access::setPlaybackPaused(vm(), true);
    // Finding the item under this text is the check: a paused playback offers to continue.
    EXPECT_NE(item("Fortsetzen"), nullptr);
    Access::setPlaybackPaused(vm(), false);

    Access::setRecordingState(vm(), recordingState());
    EXPECT_TRUE(item("Aufnahme stoppen")->isVisible());
    EXPECT_FALSE(item("Zum Auswahlstart")->isEnabled()) << "no jumps while recording";
    EXPECT_FALSE(item("Systemaudio aufnehmen …")->isEnabled());
    Access::setRecordingState(vm(), RecordingState::Idle{});
    EXPECT_FALSE(item("Aufnahme stoppen")->isVisible());

    Access::setExporting(vm(), true);
    EXPECT_TRUE(item("Export abbrechen")->isVisible());
    EXPECT_FALSE(item("Als Klingelton sichern …")->isEnabled());
    Access::setExporting(vm(), false);
    EXPECT_FALSE(item("Export abbrechen")->isVisible());
}

TEST_F(BelvaneCommandsTest, TheLoopItemFlipsTheModelOnceAndShowsItsValue)
{
    seedProject(document(60.0), 30.0);
    ASSERT_FALSE(vm().project().loopEnabled());
    // A checkable QAction flips its own check mark when triggered. If the model's change came back
    // as another trigger, the value would flip twice and end where it began.
    item("Auswahl wiederholen")->trigger();
    EXPECT_TRUE(vm().project().loopEnabled());
    EXPECT_TRUE(item("Auswahl wiederholen")->isChecked());
    // One trigger makes one undo step; a double flip would leave the value unchanged but show up
    // in this count.
    EXPECT_EQ(undoStack.count(), 1);
    item("Auswahl wiederholen")->trigger();
    EXPECT_FALSE(vm().project().loopEnabled());
    EXPECT_FALSE(item("Auswahl wiederholen")->isChecked());
}

TEST_F(BelvaneCommandsTest, JumpsSeekToTheSelectionsBounds)
{
    seedProject(document(60.0), 30.0);
    // Bounds of 5 and 20 s differ from the seeded selection, so a jump to an old bound or to the
    // start of the document cannot pass.
    vm().project().setSelection(selection(5.0, 20.0, 60.0));
    item("Zum Auswahlende")->trigger();
    EXPECT_DOUBLE_EQ(vm().preview().playhead(), 20.0);
    item("Zum Auswahlstart")->trigger();
    EXPECT_DOUBLE_EQ(vm().preview().playhead(), 5.0);
}

TEST_F(BelvaneCommandsTest, QuitGoesThroughTheOneRoute)
{
    item("Beenden")->trigger();
    EXPECT_EQ(quits, 1);
}

TEST(BelvaneCommandsWithoutModel, OnlyTheFileMenuWithQuitRemains)
{
    useFixedViewLook();
    QMainWindow window;
    int quits = 0;
    // Neither a model nor an undo stack exists after a failed start, and the open callback is
    // empty, so no item that would use them may be offered.
    auto* commands = new BelvaneCommands(&window, nullptr, nullptr, {}, [&quits] { ++quits; });
    // Asserted because front() below is undefined on an empty list.
    ASSERT_EQ(window.menuBar()->actions().size(), 1);
    EXPECT_EQ(window.menuBar()->actions().front()->text(), QStringLiteral("Datei"));
    EXPECT_EQ(commands->action(QStringLiteral("Audiodatei öffnen …")), nullptr);
    commands->action(QStringLiteral("Beenden"))->trigger();
    EXPECT_EQ(quits, 1);
}

} // namespace
} // namespace belvane::test
