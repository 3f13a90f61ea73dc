// Edits of the selection and of the export settings: the duration presets,
// nudges, typed times, undo and redo under the German action names, what a
// busy project ignores, and what an edit does to the playhead and the preview.
#include "tests/app/support/EditorViewModelFixture.h"

#include <functional>
#include <limits>

using namespace std::chrono_literals;

namespace belvane::test {
namespace {

// Edits go through the view model, while the starting state is put straight into the project. That
// way the undo stack and the revision show the edits alone.
class EditorViewModelSelectionTest : public EditorViewModelFixture {
protected:
    // The selection is set on the project itself, so it leaves no undo step and no new revision,
    // and several tests count from zero because of that. It is unchecked since some rows start
    // from a selection the rules forbid, such as 11.5 to 12.0. The seeded length is capped at 30
    // s, the longest one allowed.
    void seedSong(double start = 0.0, double end = 30.0, double duration = 60.0)
    {
        seedProject(document(duration), std::min(duration, 30.0));
        vm().project().setSelection(TimeSelection::unchecked(start, end, duration));
    }
};

// The first three numbers are the state before the edit, duration is the length asked for, and the
// last two are the selection that must come out.
struct DurationCase {
    const char* name;
    double start;
    double end;
    double sourceDuration;
    double duration;
    double expectedStart;
    double expectedEnd;
};

TEST_F(EditorViewModelSelectionTest, DurationPresetIsKeptWithinTheRulesAndTheFile)
{
    // The length is first brought to between 1 and 30 s, then the file sets the limit. From 7.0,
    // 20 s would end at 27.0 and are cut at 12.0. From 11.5 only half a second is left in the
    // file, so the start moves back to 11.0 to keep the minimum of one second.
    const std::vector<DurationCase> cases = {
        {"below a second becomes one second", 0.0, 30.0, 60.0, 0.5, 0.0, 1.0},
        {"above thirty seconds becomes thirty", 0.0, 10.0, 60.0, 45.0, 0.0, 30.0},
        {"cut at the end of the file", 7.0, 9.0, 12.0, 20.0, 7.0, 12.0},
        {"start moves back to keep one second", 11.5, 12.0, 12.0, 10.0, 11.0, 12.0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        seedSong(row.start, row.end, row.sourceDuration);
        vm().setSelectionDuration(row.duration);
        ASSERT_TRUE(vm().project().selection());
        EXPECT_EQ(vm().project().selection()->start(), row.expectedStart);
        EXPECT_EQ(vm().project().selection()->end(), row.expectedEnd);
        EXPECT_EQ(vm().project().selection()->sourceDuration(), row.sourceDuration);
        EXPECT_EQ(undoStack.undoText(), QStringLiteral("Auswahldauer ändern"));
    }
}

TEST_F(EditorViewModelSelectionTest, NotANumberDurationChangesNothing)
{
    seedSong();
    // Limiting to a range does not reliably catch this value, because comparisons with it are
    // false. It has to be turned away before it gets into the selection.
    vm().setSelectionDuration(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(vm().project().selection(), TimeSelection::unchecked(0.0, 30.0, 60.0));
    EXPECT_EQ(undoStack.count(), 0);
}

TEST_F(EditorViewModelSelectionTest, EqualSelectionRegistersNothingAndKeepsTheRevision)
{
    seedSong();
    // Created after the seeding, whose own selection change would otherwise be counted.
    const SignalCount selectionChanges(&vm().project(), &ProjectModel::selectionChanged);
    vm().applySelection(selection(0.0, 30.0, 60.0), QStringLiteral("Auswahlbeginn ändern"), true);
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_EQ(vm().project().dirtyState().currentRevision, 0);
    EXPECT_EQ(selectionChanges.value(), 0);
    scheduler->advance(1s);
    // The sum covers both outcomes of a scheduled save. The project is clean here, so a needless
    // request would show up as a clear and not as a save.
    EXPECT_EQ(recovery->clearCalls() + static_cast<int>(recovery->saveCalls().size()), 0);
}

struct EditCase {
    const char* name;
    QString actionName;
    std::function<void(EditorViewModel&)> edit;
    // Reads the edited value as text, so one table covers every kind of value.
    std::function<QString(const EditorViewModel&)> value;
};

// Reads the selection without checking that there is one, so the project must be seeded first.
QString selectionText(const EditorViewModel& vm)
{
    return QStringLiteral("%1-%2").arg(vm.project().selection()->start()).arg(vm.project().selection()->end());
}

QString fadeText(const EditorViewModel& vm)
{
    return QString::number(vm.project().exportConfiguration().fadeInDuration);
}

TEST_F(EditorViewModelSelectionTest, EveryEditUndoesAndRedoesUnderItsActionNameAndCountsAsAChange)
{
    ExportConfiguration noFadeIn = ExportConfiguration::standard();
    noFadeIn.fadeInDuration = 0.0;
    const std::vector<EditCase> cases = {
        {"start field", QStringLiteral("Auswahlbeginn ändern"),
         [](EditorViewModel& vm) { vm.applySelection(selection(2.0, 30.0, 60.0), QStringLiteral("Auswahlbeginn ändern"), true); },
         selectionText},
        {"duration preset", QStringLiteral("Auswahldauer ändern"), [](EditorViewModel& vm) { vm.setSelectionDuration(10.0); },
         selectionText},
        {"nudge", QStringLiteral("Auswahl verschieben"),
         [](EditorViewModel& vm) { vm.nudgeSelection(3, KeyboardStep::coarse); }, selectionText},
        {"waveform selection", QStringLiteral("Auswahl festlegen"),
         [](EditorViewModel& vm) { vm.setSelection(4.0, 14.0); }, selectionText},
        {"fade-in switch", QStringLiteral("Fade-in ändern"),
         [noFadeIn](EditorViewModel& vm) { vm.setExportConfiguration(noFadeIn, QStringLiteral("Fade-in ändern"), true); },
         fadeText},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        destroyViewModel();
        // The stack outlives the view model. Steps left from the row before would spoil the count
        // of one below.
        undoStack.clear();
        makeViewModel();
        seedSong();
        const QString before = row.value(vm());
        row.edit(vm());
        const QString after = row.value(vm());
        EXPECT_NE(before, after);
        EXPECT_EQ(undoStack.count(), 1);
        EXPECT_EQ(undoStack.undoText(), row.actionName);
        EXPECT_EQ(vm().project().dirtyState().currentRevision, 1);

        undoStack.undo();
        EXPECT_EQ(row.value(vm()), before);
        EXPECT_EQ(undoStack.redoText(), row.actionName);
        // Undoing is a change of its own: the revision goes on from 1 to 2, and the redo makes it
        // 3. It never returns to an earlier number, so a save scheduled for an older revision
        // cannot mistake the project for its own.
        EXPECT_EQ(vm().project().dirtyState().currentRevision, 2);

        undoStack.redo();
        EXPECT_EQ(row.value(vm()), after);
        EXPECT_EQ(undoStack.undoText(), row.actionName);
        EXPECT_EQ(vm().project().dirtyState().currentRevision, 3);
        EXPECT_TRUE(vm().project().dirtyState().isDirty());
    }
}

TEST_F(EditorViewModelSelectionTest, NudgeMovesTheActiveBoundary)
{
    seedSong(5.0, 20.0);
    vm().project().setActiveBoundary(SelectionBoundary::end);
    vm().nudgeSelection(-2, KeyboardStep::normal);
    EXPECT_EQ(vm().project().selection()->start(), 5.0);
    // Two normal steps of 0.1 s take the end from 20.0 to 19.8. The result is calculated, so it is
    // compared with a tolerance for rounding, while the untouched start must match exactly.
    EXPECT_DOUBLE_EQ(vm().project().selection()->end(), 19.8);
}

TEST_F(EditorViewModelSelectionTest, UndoWhileBusyIsIgnoredAndLeavesNoEntry)
{
    seedSong();
    vm().applySelection(selection(2.0, 30.0, 60.0), QStringLiteral("Auswahlbeginn ändern"), true);
    Access::setExporting(vm(), true);
    // The step is used up although the edit stays in place. As nothing was reverted, there is
    // nothing to redo either, and the revision stays where the edit left it.
    undoStack.undo();
    EXPECT_EQ(vm().project().selection(), selection(2.0, 30.0, 60.0));
    EXPECT_FALSE(undoStack.canUndo());
    EXPECT_FALSE(undoStack.canRedo());
    EXPECT_EQ(vm().project().dirtyState().currentRevision, 1);
}

TEST_F(EditorViewModelSelectionTest, PlayheadOutsideTheNewSelectionIsClamped)
{
    struct Case {
        const char* name;
        double playhead;
        double expected;
    };
    const std::vector<Case> cases = {{"before", 1.0, 5.0}, {"inside", 7.0, 7.0}, {"after", 25.0, 20.0}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Also puts the selection back to 0 to 30. Without that, the next row would apply the
        // selection already in place, which is ignored as equal, and the playhead would not be
        // adjusted.
        seedSong();
        vm().preview().setPlayhead(row.playhead);
        vm().applySelection(selection(5.0, 20.0, 60.0), QStringLiteral("Auswahlende ändern"), true);
        EXPECT_EQ(vm().preview().playhead(), row.expected);
        EXPECT_TRUE(previewer->playCalls().empty());
    }
}

TEST_F(EditorViewModelSelectionTest, EditWhilePlayingStopsThePreviewOnTheNewStart)
{
    seedSong();
    run(vm().preview().startPreview());
    ASSERT_TRUE(vm().preview().isPlaying());
    vm().applySelection(selection(6.0, 16.0, 60.0), QStringLiteral("Auswahlbeginn ändern"), true);
    // Stopping the preview finishes in the background, so its result can be read only after this.
    settle();
    EXPECT_EQ(previewer->stopCalls(), 1);
    EXPECT_FALSE(vm().preview().isPlaying());
    // A playing preview ends on the new start, whereas a resting playhead is only clamped into the
    // selection.
    EXPECT_EQ(vm().preview().playhead(), 6.0);
}

TEST_F(EditorViewModelSelectionTest, EditSchedulesTheRecoverySave)
{
    seedSong();
    vm().setSelectionDuration(12.0);
    scheduler->advance(450ms);
    ASSERT_EQ(recovery->saveCalls().size(), 1U);
    EXPECT_EQ(recovery->saveCalls()[0].selection, selection(0.0, 12.0, 60.0));
}

TEST_F(EditorViewModelSelectionTest, EditMakesAHeldExportStale)
{
    seedSong();
    Access::setLastExport(vm(), ExportVerification(QUrl::fromLocalFile(QStringLiteral("/music/tone.m4r")), 30.0,
                                                   QStringLiteral("AAC-LC"), 44100.0, 2, 256000, 48000, true));
    // The edit drops the held export and remembers that there was one, so "outdated" can be told
    // apart from "never exported".
    vm().setSelectionDuration(12.0);
    EXPECT_FALSE(vm().project().lastExport());
    EXPECT_TRUE(vm().project().lastExportIsStale());
}

TEST_F(EditorViewModelSelectionTest, TypedSelectionThatBreaksTheRulesIsRefused)
{
    seedSong();
    // An end before the start gives a negative length and so gets the message about the minimum
    // length. The old selection stays.
    EXPECT_FALSE(vm().setSelection(20.0, 10.0));
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Ungültiger Ausschnitt"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Der Ausschnitt muss mindestens eine Sekunde lang sein."));
    EXPECT_EQ(vm().project().selection(), TimeSelection::unchecked(0.0, 30.0, 60.0));

    destroyViewModel();
    makeViewModel();
    // Without a document the answer is also false, but no alert appears, since the typed times are
    // not at fault.
    EXPECT_FALSE(vm().setSelection(0.0, 10.0));
    EXPECT_FALSE(vm().alert());
}

TEST_F(EditorViewModelSelectionTest, TypedSelectionThatIsIgnoredStillAnswersTrue)
{
    seedSong();
    Access::setImporting(vm(), true);
    // True means that the input needs no correction, not that it was applied. The times are valid,
    // and the running import is the only reason they are ignored.
    EXPECT_TRUE(vm().setSelection(2.0, 12.0));
    EXPECT_EQ(vm().project().selection(), TimeSelection::unchecked(0.0, 30.0, 60.0));
}

TEST_F(EditorViewModelSelectionTest, SettingsEditWhileExportingOrEqualDoesNothing)
{
    ExportConfiguration garageBand = ExportConfiguration::standard();
    garageBand.fileType = ExportFileType::garageBand;
    seedSong();
    Access::setExporting(vm(), true);
    vm().setExportConfiguration(garageBand, QStringLiteral("Fade-in ändern"), true);
    EXPECT_EQ(vm().project().exportConfiguration(), ExportConfiguration::standard());
    EXPECT_EQ(undoStack.count(), 0);

    // The new view model is no longer exporting, so the second half shows that an equal
    // configuration alone is enough to register nothing.
    destroyViewModel();
    makeViewModel();
    vm().setExportConfiguration(ExportConfiguration::standard(), QStringLiteral("Fade-in ändern"), true);
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_EQ(vm().project().dirtyState().currentRevision, 0);
}

TEST_F(EditorViewModelSelectionTest, SettingsEditNeedsNoDocumentAndLeavesThePreviewAlone)
{
    ExportConfiguration noFadeOut = ExportConfiguration::standard();
    noFadeOut.fadeOutDuration = 0.0;
    // No document has been set yet. The settings can be edited and undone without one.
    vm().setExportConfiguration(noFadeOut, QStringLiteral("Fade-out ändern"), true);
    EXPECT_EQ(vm().project().exportConfiguration(), noFadeOut);
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Fade-out ändern"));

    seedSong();
    run(vm().preview().startPreview());
    vm().setExportConfiguration(ExportConfiguration::standard(), QStringLiteral("Fade-out ändern"), true);
    settle();
    // Settings do not move the selection, so the preview plays on, unlike after an edit of the
    // selection.
    EXPECT_TRUE(vm().preview().isPlaying());
    EXPECT_EQ(previewer->stopCalls(), 0);
}

} // namespace
} // namespace belvane::test
