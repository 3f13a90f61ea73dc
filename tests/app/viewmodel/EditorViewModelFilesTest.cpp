// Opening, replacing and dropping files, adopting a recording and discarding
// the project, with the waits held where the interleavings matter.
#include "tests/app/support/EditorViewModelFixture.h"

#include <stdexcept>

using namespace std::chrono_literals;

namespace belvane::test {
namespace {

// The tests use two ways in. drop() takes the public path, which may refuse the file or park it
// behind the dialog. open() goes straight to the opening step and hands back its answer, even on a
// dirty project.
class EditorViewModelFilesTest : public EditorViewModelFixture {
protected:
    // Opens a file on a clean project as a drop does, and lets it finish.
    void drop(const QUrl& url)
    {
        vm().openFile(url);
        settle();
    }
    // The answer stays empty while a held gate parks the open, so a test can step in before it
    // finishes.
    std::shared_ptr<std::optional<bool>> open(const QUrl& url)
    {
        return run(Access::openFile(vm(), url));
    }
    // A dirty project on the song, with an edit on the undo stack.
    void seedEditedSong()
    {
        seedProject(song, 30.0);
        // Shortening the selection from 30 to 10 s is a real edit, so it makes the project dirty
        // and also leaves an undo entry, which markChanged() is not used for here.
        vm().setSelectionDuration(10.0);
    }

    const QUrl first = QUrl::fromLocalFile(QStringLiteral("/music/first.wav"));
    const QUrl second = QUrl::fromLocalFile(QStringLiteral("/music/second.wav"));
    const AudioDocument song = document(60.0);
};

TEST_F(EditorViewModelFilesTest, OpenOnACleanProjectMakesTheFileACleanProject)
{
    drop(first);
    vm().setSelectionDuration(12.0);
    // Marks the edit as saved without touching the undo stack. The next drop then meets a clean
    // project and needs no dialog, while there is still an undo entry that it has to remove.
    vm().project().mutateDirty([](DirtyState& state) { state.markPersisted(); });
    ASSERT_EQ(undoStack.count(), 1);

    drop(second);
    ASSERT_TRUE(vm().project().document());
    EXPECT_EQ(vm().project().document()->url(), second);
    // The new file starts with its first 30 s of 60 selected. The 12 s chosen for the previous
    // file are not carried over.
    EXPECT_EQ(vm().project().selection(), selection(0.0, 30.0, 60.0));
    EXPECT_EQ(vm().project().dirtyState(), DirtyState(0, 0, 0));
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_FALSE(vm().project().lastExport());
    EXPECT_FALSE(vm().isImporting());
    EXPECT_EQ(vm().preview().playhead(), 0.0);
    ASSERT_EQ(analyzer->progressiveCalls().size(), 2U);
    EXPECT_EQ(analyzer->progressiveCalls()[1].path, second.toLocalFile());
    EXPECT_EQ(analyzer->progressiveCalls()[1].maximumSampleCount, 24000);
    EXPECT_EQ(analyzer->progressiveCalls()[1].coarseMaximumSampleCount, 2000);
    // Each of the two opens clears the recovery snapshot once.
    EXPECT_EQ(recovery->clearCalls(), 2);
    // One second is well past the 450 ms in which the other tests see a delayed save, so a save
    // scheduled by mistake would show up.
    scheduler->advance(1s);
    EXPECT_TRUE(recovery->saveCalls().empty());
    EXPECT_EQ(recovery->clearCalls(), 2) << "an open schedules no save";
}

struct DurationCase {
    const char* name;
    double duration;
    // Empty means that the file is refused and the old project stays.
    std::optional<double> expectedEnd;
};

TEST_F(EditorViewModelFilesTest, FirstSelectionFollowsTheFilesDuration)
{
    const std::vector<DurationCase> cases = {
        {"longer than thirty seconds", 45.0, 30.0},
        {"shorter file", 12.0, 12.0},
        {"too short for any selection", 0.8, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Every row gets a fresh view model, so no alert or project from the row before can
        // satisfy its checks.
        destroyViewModel();
        makeViewModel();
        seedProject(song, 30.0);
        // Preview and analysis are both set going first, so the checks below show that the open
        // stops them and that they were not simply idle.
        run(vm().preview().startPreview());
        vm().analysis().startAnalysis();
        settle();
        importer->inspectResults().push(FakeAudioImporter::documentFor(first, row.duration));
        // The first selection ends at 30 s or at the end of the file, whichever comes first: 45 s
        // gives 30 and 12 s gives 12. The 0.8 s file is below the minimum of one second, so the
        // open answers false.
        EXPECT_EQ(*open(first), row.expectedEnd.has_value());
        EXPECT_FALSE(vm().preview().isPlaying());
        if (row.expectedEnd) {
            EXPECT_EQ(vm().project().selection(), selection(0.0, *row.expectedEnd, row.duration));
            EXPECT_FALSE(vm().alert());
            continue;
        }
        // The refused file leaves the song in place, but the preview and analysis stopped for the
        // open are not started again.
        EXPECT_EQ(vm().project().document(), song);
        EXPECT_FALSE(vm().analysis().isAnalyzing());
        EXPECT_FALSE(vm().isImporting());
        ASSERT_TRUE(vm().alert());
        EXPECT_EQ(vm().alert()->title, QStringLiteral("Datei kann nicht geöffnet werden"));
        EXPECT_EQ(vm().alert()->message, QStringLiteral("Die Quelle muss mindestens eine Sekunde lang sein."));
    }
}

TEST_F(EditorViewModelFilesTest, AbandonedImportDropsItsResultSilently)
{
    seedProject(song, 30.0);
    importer->inspectGate().hold();
    const auto answer = open(first);
    EXPECT_TRUE(vm().isImporting());
    // The abandon comes while the inspection is parked. Its result still arrives after the release
    // and has to be ignored, without an alert, because the user gave up the import.
    vm().abandonImport();
    importer->inspectGate().release();
    settle();
    EXPECT_EQ(*answer, false);
    EXPECT_EQ(vm().project().document(), song);
    EXPECT_FALSE(vm().alert());
    EXPECT_FALSE(vm().isImporting());
    // The open stopped before the step that clears the snapshot, so the kept project's recovery
    // copy was not touched.
    EXPECT_EQ(recovery->clearCalls(), 0);
}

TEST_F(EditorViewModelFilesTest, ProjectChangedDuringTheInspectionAbortsTheOpen)
{
    importer->inspectGate().hold();
    const auto answer = open(first);
    const AudioDocument recording = document(20.0, true);
    // A recording becomes the project while the file is still being inspected. Carrying on with
    // the open would replace unsaved audio, so the open gives way and, unlike an abandoned import,
    // says so.
    Access::adoptRecording(vm(), recording);
    importer->inspectGate().release();
    settle();
    EXPECT_EQ(*answer, false);
    EXPECT_EQ(vm().project().document(), recording);
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Öffnen abgebrochen"));
    EXPECT_EQ(vm().alert()->message,
              QStringLiteral("Das aktuelle Projekt wurde während des Öffnens geändert. Die gewählte Datei wurde nicht übernommen."));
    EXPECT_FALSE(vm().isImporting());
}

TEST_F(EditorViewModelFilesTest, FailedClearKeepsTheProjectAndSavesItAgainOnlyWhenDirty)
{
    for (const bool dirty : {false, true}) {
        SCOPED_TRACE(dirty ? "dirty" : "clean");
        destroyViewModel();
        makeViewModel();
        // The recovery fake outlives the view models made in this loop and its counts add up, so
        // each row compares against its own starting value.
        const std::size_t savesBefore = recovery->saveCalls().size();
        seedProject(song, 30.0);
        if (dirty)
            markChanged();
        recovery->clearResults().pushError(StoreBroken());
        EXPECT_EQ(*open(first), false);
        EXPECT_EQ(vm().project().document(), song);
        ASSERT_TRUE(vm().alert());
        EXPECT_EQ(vm().alert()->title, QStringLiteral("Projektwechsel konnte nicht vorbereitet werden"));
        EXPECT_EQ(vm().alert()->message, QStringLiteral("Der Speicher ist nicht erreichbar."));
        scheduler->advance(450ms);
        // A dirty project still has work that needs a snapshot after the failed clear. A clean one
        // has nothing to protect, so its row expects no further save.
        EXPECT_EQ(recovery->saveCalls().size(), savesBefore + (dirty ? 1 : 0));
    }
}

TEST_F(EditorViewModelFilesTest, ImportAbandonedDuringTheClearIsNotAdopted)
{
    seedProject(song, 30.0);
    markChanged();
    recovery->clearGate().hold();
    const auto answer = open(first);
    // Makes sure the open is past the inspection and inside the clear. Without this check the
    // abandon could hit the earlier stage, which another test covers.
    ASSERT_EQ(recovery->clearGate().waiting(), 1);
    vm().abandonImport();
    recovery->clearGate().release();
    settle();
    EXPECT_EQ(*answer, false);
    EXPECT_EQ(vm().project().document(), song);
    // The analysis belongs to an adopted file, so no call here means that the open stopped before
    // taking the file over.
    EXPECT_EQ(analyzer->progressiveCalls().size(), 0U);
    EXPECT_FALSE(vm().alert());
    scheduler->advance(450ms);
    EXPECT_EQ(recovery->saveCalls().size(), 1U) << "the cleared snapshot of the kept project is written again";
}

TEST_F(EditorViewModelFilesTest, DropOnADirtyProjectWaitsBehindTheDialog)
{
    seedEditedSong();
    vm().openFile(first);
    settle();
    // The file is not even inspected until the dialog is answered.
    EXPECT_TRUE(importer->inspectCalls().empty());
    EXPECT_TRUE(vm().showsPendingProjectDialog());
    ASSERT_TRUE(vm().pendingProjectAction());
    // The pointer leads into the view model's own pending action, so it is valid only while that
    // action is in place.
    const auto* replace = std::get_if<PendingProjectAction::ReplaceFile>(&vm().pendingProjectAction()->action);
    ASSERT_TRUE(replace);
    EXPECT_EQ(replace->url, first);
}

TEST_F(EditorViewModelFilesTest, DropIsRefusedWhileBusyOrWhenNotALocalFile)
{
    // Sets the flag directly, so the busy state needs no real import held open.
    Access::setImporting(vm(), true);
    vm().openFile(first);
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Aktion gerade nicht möglich"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Warte, bis die Audiodatei geöffnet wurde."));

    Access::setImporting(vm(), false);
    // The address is turned down before the importer is asked. The first alert is still set at
    // this point, so the changed title is what proves the second refusal.
    const QUrl web(QStringLiteral("https://example.com/song.mp3"));
    vm().openFile(web);
    settle();
    EXPECT_TRUE(importer->inspectCalls().empty());
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Dateiformat nicht unterstützt"));
}

TEST_F(EditorViewModelFilesTest, OpenIsRefusedDuringAnExport)
{
    seedProject(song, 30.0);
    Access::setExporting(vm(), true);
    vm().openFile(first);
    settle();
    EXPECT_TRUE(importer->inspectCalls().empty());
    // The running export is checked before any action is parked, so no dialog waits for the export
    // to end.
    EXPECT_FALSE(vm().showsPendingProjectDialog());
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Warte, bis der Export abgeschlossen ist, oder brich ihn ab."));
}

TEST_F(EditorViewModelFilesTest, AdoptedRecordingIsOneUnsavedChange)
{
    drop(first);
    const AudioDocument recording = document(40.0, true);
    Access::adoptRecording(vm(), recording);
    EXPECT_EQ(vm().project().document(), recording);
    EXPECT_EQ(vm().project().selection(), selection(0.0, 30.0, 40.0));
    // Adoption counts as exactly one revision beyond the last saved one. Unlike an opened file, a
    // recording starts out unsaved.
    EXPECT_EQ(vm().project().dirtyState().currentRevision, vm().project().dirtyState().lastPersistedRevision + 1);
    EXPECT_TRUE(vm().analysis().isAnalyzing());
    scheduler->advance(450ms);
    ASSERT_EQ(recovery->saveCalls().size(), 1U);
    // The snapshot names the recording by its file name alone, not by its full path.
    EXPECT_EQ(recovery->saveCalls()[0].temporaryRecordingRelativePath, recording.url().fileName());

    // Half a second is below the one second minimum. The refusal must leave the earlier recording
    // as the project.
    Access::adoptRecording(vm(), document(0.5, true));
    EXPECT_EQ(vm().project().document(), recording);
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Aufnahme ist zu kurz"));
}

TEST_F(EditorViewModelFilesTest, ClearRequestDiscardsACleanProjectAndParksADirtyOne)
{
    // The three stages follow the project's state: empty gives an alert, clean is discarded at
    // once, and dirty waits behind the dialog.
    vm().requestClearProject();
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Öffne oder nimm zuerst eine Audiodatei auf."));

    drop(first);
    vm().requestClearProject();
    settle();
    EXPECT_FALSE(vm().project().document());
    EXPECT_FALSE(vm().project().selection());

    drop(second);
    // This edit is the only difference from the clean case above, and it is what parks the
    // request.
    vm().setSelectionDuration(10.0);
    vm().requestClearProject();
    settle();
    EXPECT_TRUE(vm().project().document());
    EXPECT_TRUE(vm().showsPendingProjectDialog());
    ASSERT_TRUE(vm().pendingProjectAction());
    EXPECT_TRUE(std::holds_alternative<PendingProjectAction::ClearProject>(vm().pendingProjectAction()->action));
}

TEST_F(EditorViewModelFilesTest, DiscardEmptiesTheProjectAndItsUndoHistory)
{
    drop(first);
    run(vm().preview().startPreview());
    ExportConfiguration noFade = ExportConfiguration::standard();
    // Differs from the standard configuration, so the check below can tell a kept setting from one
    // that was reset.
    noFade.fadeInDuration = 0.0;
    vm().setExportConfiguration(noFade, QStringLiteral("Fade-in ändern"), true);
    vm().project().setZoom(3.0);
    // Opening the first file has already cleared the snapshot, so the discard is measured from
    // here.
    const int clearsBefore = recovery->clearCalls();

    EXPECT_EQ(*run(Access::discardProject(vm())), true);
    EXPECT_FALSE(vm().project().document());
    EXPECT_FALSE(vm().project().selection());
    EXPECT_FALSE(vm().preview().isPlaying());
    EXPECT_EQ(vm().analysis().envelope(), WaveformEnvelope::empty());
    EXPECT_EQ(vm().project().dirtyState(), DirtyState(0, 0, 0));
    EXPECT_FALSE(vm().analysis().isAnalyzing());
    EXPECT_EQ(recovery->clearCalls(), clearsBefore + 1);
    // Zoom and export configuration are settings and survive the discard, while document,
    // selection, envelope and revisions are emptied.
    EXPECT_EQ(vm().project().zoom(), 3.0);
    EXPECT_EQ(vm().project().exportConfiguration(), noFade);
    EXPECT_EQ(undoStack.count(), 0) << "an undo would make the empty project unsaved";
    // The edit made before the discard had a save coming. It must not fire now and bring a
    // snapshot of the discarded project back.
    scheduler->advance(1s);
    EXPECT_TRUE(recovery->saveCalls().empty());
}

TEST_F(EditorViewModelFilesTest, FailedDiscardKeepsTheProjectAndWritesItsSnapshotAgain)
{
    seedEditedSong();
    // The discard clears the snapshot before it empties the project, so a failure here can still
    // keep everything.
    recovery->clearResults().pushError(StoreBroken());
    EXPECT_EQ(*run(Access::discardProject(vm())), false);
    EXPECT_EQ(vm().project().document(), song);
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Projekt konnte nicht verworfen werden"));
    // The failed clear leaves the state of the snapshot uncertain and the project dirty, so one
    // delayed save follows.
    scheduler->advance(450ms);
    EXPECT_EQ(recovery->saveCalls().size(), 1U);
}

} // namespace
} // namespace belvane::test
