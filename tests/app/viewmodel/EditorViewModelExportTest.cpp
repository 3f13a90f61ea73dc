// Exporting the selection: what the project remembers of each outcome, the
// waiting action carried out or dropped, and the bounded waits in virtual time.
#include "tests/app/support/EditorViewModelFixture.h"

#include "BelvaneCore/domain/ExportError.h"

#include <stdexcept>

using namespace std::chrono_literals;

namespace belvane::test {
namespace {

// The frame holds its own reference to the answer, so the optional lives as long as the waiter
// does. The view model is held by plain reference and must outlive the wait.
QCoro::Task<> waitInside(EditorViewModel& vm, std::shared_ptr<std::optional<bool>> answer)
{
    QCoro::Task<bool> waiting = Access::waitForExportToFinish(vm);
    *answer = co_await std::move(waiting);
}

// The tests steer the fakes in three ways: a held gate parks a call in the middle, a pushed result
// or error scripts its outcome, and the scheduler moves virtual time. settle() runs the work that
// is ready but does not move that time, so a pause ends only through advance().
class EditorViewModelExportTest : public EditorViewModelFixture {
protected:
    // A changed project on the song with a 20 s selection.
    void seedChangedSong()
    {
        // Seeding alone leaves a clean project with the selection 0 to 20 s. markChanged() then
        // supplies the unsaved revision that a successful export has to clear.
        seedProject(song, 20.0);
        markChanged();
    }
    bool exportTo(ExportFileType fileType = ExportFileType::ringtone)
    {
        // The result tells whether the export was accepted, not whether it succeeded. After
        // settle() an ungated export has run to its end, while one behind a held gate is still
        // running.
        const bool started = vm().exports().startExport(destination, fileType);
        settle();
        return started;
    }
    // An unsaved project whose clear waits behind the dialog, with the export choice taken.
    void parkClearBehindTheDialog()
    {
        // The project has to be dirty here, because a clear request on a clean project is carried
        // out at once and leaves nothing waiting. A failed ASSERT in this helper ends the helper,
        // not the calling test.
        seedChangedSong();
        vm().requestClearProject();
        ASSERT_TRUE(vm().showsPendingProjectDialog());
        vm().exportBeforePendingAction();
    }

    const AudioDocument song = document(60.0);
    const QUrl destination = QUrl::fromLocalFile(QStringLiteral("/export/Song.m4r"));
};

TEST_F(EditorViewModelExportTest, SuggestedNameReplacesFolderCharacters)
{
    // Without a document the name falls back to a fixed word. An existing document with an empty
    // name does not get that fallback, as the last row shows.
    EXPECT_EQ(vm().exports().suggestedExportName(), QStringLiteral("Klingelton"));
    const struct {
        const char* name;
        QString displayName;
        QString expected;
    } rows[] = {
        {"colon and slash", QStringLiteral("Live: A/B"), QStringLiteral("Live- A-B")},
        {"path", QStringLiteral("../../etc/passwd"), QStringLiteral("..-..-etc-passwd")},
        {"empty", QString(), QString()},
    };
    // Each slash and colon becomes one hyphen, and dots and spaces stay. The three slashes in
    // "../../etc/passwd" therefore give "..-..-etc-passwd", a name that can no longer lead into
    // another folder.
    for (const auto& row : rows) {
        AudioDocument named(QUuid::createUuid(), song.url(), row.displayName, 60.0, 44100.0, 2, false, song.createdAt());
        vm().project().setDocument(named);
        EXPECT_EQ(vm().exports().suggestedExportName(), row.expected) << row.name;
    }
}

TEST_F(EditorViewModelExportTest, SuccessRecordsTheExportClearsTheSnapshotAndAdoptsTheFileType)
{
    seedChangedSong();
    // Kept to show that exporting marks the present revision as done and does not count as a new
    // edit.
    const DirtyState before = vm().project().dirtyState();
    SignalCount exporting(&vm().exports(), &ExportModel::isExportingChanged);

    // startExport() is called directly because exportTo() would settle first, and the running
    // state could no longer be seen.
    ASSERT_TRUE(vm().exports().startExport(destination, ExportFileType::garageBand));
    EXPECT_TRUE(vm().exports().isExporting());
    settle();

    ASSERT_EQ(exporter->exportCalls().size(), 1U);
    const auto& call = exporter->exportCalls().front();
    EXPECT_EQ(call.sourcePath, song.url().toLocalFile());
    EXPECT_EQ(call.destinationPath, destination.toLocalFile());
    EXPECT_EQ(call.selection, selection(0.0, 20.0, 60.0));
    // The project starts with the ringtone type, so asking for garageBand makes the later adoption
    // of the file type visible.
    EXPECT_EQ(call.configuration.fileType, ExportFileType::garageBand);
    EXPECT_FALSE(vm().exports().isExporting());
    // One change when the export starts and one when it ends.
    EXPECT_EQ(exporting.value(), 2);
    EXPECT_FALSE(Access::task(vm(), Access::Task::exportAudio));
    EXPECT_FALSE(Access::activeExportID(vm()));
    // The expected verification is worked out from the recorded call, so it follows the arguments
    // the exporter really received.
    EXPECT_EQ(vm().project().lastExport(), FakeAudioExporter::verificationFor(call));
    EXPECT_FALSE(vm().project().lastExportIsStale());
    EXPECT_TRUE(vm().project().isLastExportCurrent());
    EXPECT_EQ(vm().project().exportConfiguration().fileType, ExportFileType::garageBand);
    // The file type is adopted without an undo entry, so undo does not step back over an export.
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_EQ(vm().project().dirtyState().currentRevision, before.currentRevision);
    EXPECT_FALSE(vm().project().dirtyState().isDirty());
    EXPECT_EQ(recovery->clearCalls(), 1);
    EXPECT_FALSE(vm().alert());
}

TEST_F(EditorViewModelExportTest, ASecondExportIsRefusedWhileOneRuns)
{
    seedChangedSong();
    // The held gate keeps the first export running after exportTo() has settled. The second
    // request is refused by the view model itself, so the exporter still counts one call.
    exporter->exportGate().hold();
    ASSERT_TRUE(exportTo());
    EXPECT_FALSE(vm().exports().startExport(destination, ExportFileType::ringtone));
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Aktion gerade nicht möglich"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Warte, bis der Export abgeschlossen ist, oder brich ihn ab."));
    EXPECT_EQ(exporter->exportCalls().size(), 1U);
}

TEST_F(EditorViewModelExportTest, NothingToExportIsRefused)
{
    // No project is seeded, so there is neither a document nor a selection. The refusal comes
    // before the exporter is reached.
    EXPECT_FALSE(vm().exports().startExport(destination, ExportFileType::ringtone));
    settle();
    EXPECT_TRUE(exporter->exportCalls().empty());
    EXPECT_FALSE(vm().exports().isExporting());
}

TEST_F(EditorViewModelExportTest, FailuresRecordNothingAndSaySo)
{
    const struct {
        const char* name;
        std::function<void(FakeAudioExporter&)> script;
        QString message;
    } rows[] = {
        {"encoder failed",
         [](FakeAudioExporter& fake) { fake.exportResults().pushError(ExportError::encodingFailed(QStringLiteral("kaputt"))); },
         ExportError::encodingFailed(QStringLiteral("kaputt")).description()},
        {"file too long",
         [](FakeAudioExporter& fake) {
             // Here the exporter itself succeeds and reports a file of 30.13 s. The refusal
             // therefore comes from a check of the finished file, not from the encoder.
             fake.exportResults().push(ExportVerification(QUrl::fromLocalFile(QStringLiteral("/export/Song.m4r")), 30.13,
                                                          QStringLiteral("AAC-LC / MPEG-4"), 44100.0, 2, 256000, 1000, true));
         },
         ExportError(ExportError::Kind::selectionTooLong).description()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        seedChangedSong();
        // One view model serves both rows. Without this reset the alert of the first row could
        // satisfy the assertion in the second.
        vm().setAlert(std::nullopt);
        row.script(*exporter);
        ASSERT_TRUE(exportTo(ExportFileType::garageBand));
        ASSERT_TRUE(vm().alert());
        EXPECT_EQ(vm().alert()->title, QStringLiteral("Export fehlgeschlagen"));
        EXPECT_EQ(vm().alert()->message, row.message);
        EXPECT_FALSE(vm().exports().isExporting());
        EXPECT_FALSE(vm().project().lastExport());
        EXPECT_TRUE(vm().project().dirtyState().isDirty());
        // garageBand was requested, so the unchanged ringtone type shows that a failed export does
        // not alter the project's configuration.
        EXPECT_EQ(vm().project().exportConfiguration().fileType, ExportFileType::ringtone);
        // The count runs over both rows, so zero means that neither failure touched the recovery
        // snapshot.
        EXPECT_EQ(recovery->clearCalls(), 0);
    }
}

TEST_F(EditorViewModelExportTest, EscapeCancelsWithoutAnAlert)
{
    seedChangedSong();
    exporter->exportGate().hold();
    ASSERT_TRUE(exportTo());
    // The gate stays held, so the export ends through the cancel and not through a result.
    vm().exports().cancelExport();
    settle();
    EXPECT_EQ(exporter->cancelledExports(), 1);
    EXPECT_FALSE(vm().exports().isExporting());
    EXPECT_FALSE(vm().alert());
    EXPECT_FALSE(vm().project().lastExport());
    EXPECT_TRUE(vm().project().dirtyState().isDirty());
    // The gate is still held here. This checks that a new export is accepted, not that it
    // finishes.
    EXPECT_TRUE(exportTo()) << "the next export may start";
}

TEST_F(EditorViewModelExportTest, AProjectThatChangedMeanwhileKeepsItsChanges)
{
    seedChangedSong();
    exporter->exportGate().hold();
    ASSERT_TRUE(exportTo());
    // The change falls between the start of the export and its result. The finished file then
    // belongs to an older revision and must not mark the present one as exported.
    markChanged();
    exporter->exportGate().release();
    settle();
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Export nicht mehr aktuell"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Die Datei wurde erstellt, aber das Projekt hat sich währenddessen "
                                                    "geändert. Der aktuelle Ausschnitt bleibt deshalb als nicht exportiert "
                                                    "markiert."));
    EXPECT_FALSE(vm().project().lastExport());
    EXPECT_FALSE(vm().project().lastExportRevision());
    EXPECT_TRUE(vm().project().dirtyState().isDirty());
    EXPECT_FALSE(vm().exports().isExporting());
    // The outdated result is noticed before the snapshot is cleared, so the changed project keeps
    // its recovery copy.
    EXPECT_EQ(recovery->clearCalls(), 0);
}

TEST_F(EditorViewModelExportTest, AChangeDuringTheClearIsNotMarkedExported)
{
    seedChangedSong();
    // Holding the clear instead of the export opens a later window: the file is written and still
    // current, but the project is not yet marked as exported.
    recovery->clearGate().hold();
    ASSERT_TRUE(exportTo());
    // Confirms that the export has reached the clear. A change made earlier would test the
    // previous case again.
    ASSERT_EQ(recovery->clearCalls(), 1);
    markChanged();
    recovery->clearGate().release();
    settle();
    EXPECT_TRUE(vm().project().dirtyState().isDirty());
    EXPECT_FALSE(vm().project().lastExport());
    EXPECT_FALSE(vm().exports().isExporting());
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Export nicht mehr aktuell"));
    // The clear has removed the snapshot of a project that is dirty again, so a crash now would
    // lose the work. 450 ms of virtual time is enough for the delayed save to put it back.
    scheduler->advance(450ms);
    EXPECT_EQ(recovery->saveCalls().size(), 1U) << "the cleared snapshot is written again";
}

TEST_F(EditorViewModelExportTest, AFailedClearKeepsTheExportAndTheChanges)
{
    seedChangedSong();
    // The audio file is already written when this error strikes. The export is therefore
    // remembered, but the project stays dirty because its recovery state could not be tidied up.
    recovery->clearResults().pushError(StoreBroken());
    ASSERT_TRUE(exportTo());
    EXPECT_TRUE(vm().project().lastExport());
    EXPECT_TRUE(vm().project().dirtyState().isDirty());
    EXPECT_FALSE(vm().exports().isExporting());
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Export gespeichert, Projektstatus nicht bereinigt"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Die Audiodatei wurde erstellt, aber die automatische "
                                                    "Wiederherstellung konnte nicht entfernt werden: Der Speicher ist "
                                                    "nicht erreichbar."));
    // The snapshot is saved again through the usual delay and not at once, hence no save before
    // the time moves and one after it.
    EXPECT_TRUE(recovery->saveCalls().empty());
    scheduler->advance(450ms);
    EXPECT_EQ(recovery->saveCalls().size(), 1U);
}

TEST_F(EditorViewModelExportTest, ACancelledClearShowsNothing)
{
    seedChangedSong();
    // A cancelled clear is told apart from a broken store: it raises no alert, yet it does not
    // mark the project as exported either.
    recovery->clearResults().pushError(Cancelled());
    ASSERT_TRUE(exportTo());
    EXPECT_FALSE(vm().alert());
    EXPECT_FALSE(vm().exports().isExporting());
    EXPECT_TRUE(vm().project().dirtyState().isDirty());
}

TEST_F(EditorViewModelExportTest, TheWaitingActionRunsAfterASuccessfulExport)
{
    parkClearBehindTheDialog();
    EXPECT_FALSE(vm().showsPendingProjectDialog());
    EXPECT_TRUE(vm().exports().showsPendingProjectExportPanel());
    EXPECT_TRUE(vm().exports().continuesPendingActionAfterExport());
    destinationChooser->answer = destination;

    // One call goes through the whole chain: ask for the destination, export, then run the parked
    // clear. The answer still refers to the start of the export.
    const auto started = run(vm().exports().chooseDestinationForPendingAction(ExportFileType::ringtone));
    ASSERT_EQ(*started, std::optional<bool>(true));
    ASSERT_EQ(destinationChooser->requests.size(), 1U);
    EXPECT_EQ(destinationChooser->requests.front().suggestedName, song.displayName());
    EXPECT_EQ(exporter->exportCalls().size(), 1U);
    EXPECT_FALSE(vm().project().document()) << "the waiting clear ran";
    EXPECT_FALSE(vm().pendingProjectAction());
    EXPECT_FALSE(vm().exports().continuesPendingActionAfterExport());
    EXPECT_FALSE(vm().exports().showsPendingProjectExportPanel());
    // The successful export clears the snapshot once, and the waiting clear of the project does so
    // a second time.
    EXPECT_EQ(recovery->clearCalls(), 2);
}

TEST_F(EditorViewModelExportTest, TheWaitingActionIsDroppedWhenTheExportDoesNotSucceed)
{
    const struct {
        const char* name;
        // Runs while the export is parked at its gate and decides how it ends. The cancel row
        // needs no release, since cancelling ends the export by itself.
        std::function<void()> during;
    } rows[] = {
        {"failure", [this] {
             exporter->exportResults().pushError(ExportError(ExportError::Kind::encodingFailed));
             exporter->exportGate().release();
         }},
        {"cancel", [this] { vm().exports().cancelExport(); }},
        {"changed meanwhile", [this] {
             markChanged();
             exporter->exportGate().release();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The project survives every row, but its waiting action is dropped, so each row has to
        // park a new one.
        parkClearBehindTheDialog();
        exporter->exportGate().hold();
        ASSERT_TRUE(vm().exports().exportPendingProjectThenContinue(destination, ExportFileType::ringtone));
        settle();
        row.during();
        settle();
        EXPECT_TRUE(vm().project().document()) << "the project stays";
        // The action is dropped, not put back behind the dialog. A clear kept here could later
        // discard work that was never exported.
        EXPECT_FALSE(vm().pendingProjectAction());
        EXPECT_FALSE(vm().showsPendingProjectDialog());
        EXPECT_FALSE(vm().exports().showsPendingProjectExportPanel());
        EXPECT_FALSE(vm().exports().continuesPendingActionAfterExport());
        EXPECT_FALSE(vm().exports().isExporting());
    }
}

TEST_F(EditorViewModelExportTest, ACancelledSaveDialogDropsTheWaitingAction)
{
    parkClearBehindTheDialog();
    // The chooser has no answer set, which stands for a dismissed save dialog. The false result
    // means that no export started.
    const auto started = run(vm().exports().chooseDestinationForPendingAction(ExportFileType::ringtone));
    EXPECT_EQ(*started, std::optional<bool>(false));
    EXPECT_FALSE(vm().pendingProjectAction());
    EXPECT_FALSE(vm().exports().showsPendingProjectExportPanel());
    EXPECT_TRUE(exporter->exportCalls().empty());
    EXPECT_TRUE(vm().project().document());
}

TEST_F(EditorViewModelExportTest, ThePanelsAnswerStartsAnExportAndItsCancelStartsNone)
{
    seedChangedSong();
    // A dismissed panel is recorded as a request too, so two requests are expected below and the
    // accepted one has index 1.
    EXPECT_EQ(*run(vm().exports().chooseDestinationAndExport(ExportFileType::ringtone)), std::optional<bool>(false));
    EXPECT_TRUE(exporter->exportCalls().empty());
    destinationChooser->answer = destination;
    EXPECT_EQ(*run(vm().exports().chooseDestinationAndExport(ExportFileType::garageBand)), std::optional<bool>(true));
    ASSERT_EQ(destinationChooser->requests.size(), 2U);
    EXPECT_EQ(destinationChooser->requests[1].fileType, ExportFileType::garageBand);
    EXPECT_TRUE(vm().project().isLastExportCurrent());
}

TEST_F(EditorViewModelExportTest, ContinuingWithoutAWaitingActionStartsNoExport)
{
    seedChangedSong();
    // With no action parked the call is refused and sets no flag to continue. A flag left behind
    // would act on a later, unrelated export.
    EXPECT_FALSE(vm().exports().exportPendingProjectThenContinue(destination, ExportFileType::ringtone));
    settle();
    EXPECT_TRUE(exporter->exportCalls().empty());
    EXPECT_FALSE(vm().exports().continuesPendingActionAfterExport());
}

TEST_F(EditorViewModelExportTest, TheWaitGivesUpAfterThirtySecondsAndLetsTheExportGoOn)
{
    // With no export running the wait answers true at once, without any virtual time passing.
    EXPECT_EQ(*run(Access::waitForExportToFinish(vm())), std::optional<bool>(true));
    EXPECT_FALSE(vm().alert());

    seedChangedSong();
    exporter->exportGate().hold();
    ASSERT_TRUE(exportTo());
    const auto answer = run(Access::waitForExportToFinish(vm()));
    // 29980 ms are 1499 pauses of 20 ms. One more pause reaches the limit of 30 s.
    scheduler->advance(29980ms);
    // This tests whether the optional is empty, not the bool inside it. An answer of false would
    // count as present and fail the check.
    EXPECT_FALSE(*answer);
    scheduler->advance(20ms);
    EXPECT_EQ(*answer, std::optional<bool>(false));
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Export wird noch beendet"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Der Export hat das Beenden nicht rechtzeitig bestätigt. Das Fenster "
                                                    "bleibt geöffnet, damit kein Projektzustand verloren geht."));
    EXPECT_TRUE(vm().exports().isExporting());
    // Giving up ends the waiting, not the export, which is still running and has not been
    // cancelled.
    EXPECT_EQ(exporter->cancelledExports(), 0);
    // Each sleep asked of the scheduler is the same 20 ms, so the pauses do not grow as the wait
    // goes on.
    for (const auto pause : scheduler->requestedSleeps())
        EXPECT_EQ(pause, 20ms);
}

TEST_F(EditorViewModelExportTest, ACancelledWaiterStillPausesAndWatches)
{
    seedChangedSong();
    exporter->exportGate().hold();
    ASSERT_TRUE(exportTo());
    auto answer = std::make_shared<std::optional<bool>>();
    // The lambda is no coroutine itself. It passes the shared pointer into waitInside(), whose
    // frame keeps it, so nothing depends on the lambda's captures after the first suspension. The
    // stop token is ignored on purpose of the test: the cancel must reach the wait through the
    // task.
    auto waiter = spawn([this, answer](std::stop_token) { return waitInside(vm(), answer); });
    settle();
    waiter->cancel();
    scheduler->advance(1s);
    // A wait that took the cancel for an ending would answer here, although the export is still at
    // its gate.
    EXPECT_FALSE(*answer) << "a cancel does not end the wait";
    exporter->exportGate().release();
    settle();
    // The export is over by now, but the waiter looks again only after its current pause. A
    // cancelled pause that returned at once would already have answered.
    EXPECT_FALSE(*answer) << "the pause holds";
    scheduler->advance(20ms);
    EXPECT_EQ(*answer, std::optional<bool>(true));
}

TEST_F(EditorViewModelExportTest, LifecycleExportAnswersWhetherTheProjectIsNowExported)
{
    seedChangedSong();
    const auto done = run(vm().exports().exportForLifecycle(destination, ExportFileType::ringtone));
    // The export has finished, but its wait polls, so one 20 ms pause must pass before the answer
    // arrives.
    scheduler->advance(20ms);
    EXPECT_EQ(*done, std::optional<bool>(true));
    EXPECT_FALSE(vm().project().dirtyState().isDirty());
    // With nothing running the answer comes from the project's state: true while it is exported,
    // and false at the end of this test, when the new change is still unsaved.
    EXPECT_EQ(*run(vm().exports().awaitRunningExport()), std::optional<bool>(true));

    markChanged();
    exporter->exportGate().hold();
    const auto timedOut = run(vm().exports().exportForLifecycle(destination, ExportFileType::ringtone));
    // Reaches the limit of the wait. Unlike the plain wait above, the lifecycle export then
    // cancels what is still running, and settle() lets that cancel finish.
    scheduler->advance(30s);
    EXPECT_EQ(*timedOut, std::optional<bool>(false));
    settle();
    EXPECT_EQ(exporter->cancelledExports(), 1) << "the export is cancelled after the wait gave up";
    EXPECT_FALSE(vm().exports().isExporting());
    EXPECT_EQ(*run(vm().exports().awaitRunningExport()), std::optional<bool>(false));
}

TEST_F(EditorViewModelExportTest, CancelAndWaitEndsARunningExportOnly)
{
    // With no export running there is nothing to cancel and the answer is true. The count of one
    // further down belongs to the running export alone.
    EXPECT_EQ(*run(vm().exports().cancelExportAndWait()), std::optional<bool>(true));
    seedChangedSong();
    exporter->exportGate().hold();
    ASSERT_TRUE(exportTo());
    const auto ended = run(vm().exports().cancelExportAndWait());
    scheduler->advance(20ms);
    EXPECT_EQ(*ended, std::optional<bool>(true));
    EXPECT_EQ(exporter->cancelledExports(), 1);
    EXPECT_FALSE(vm().alert());
}

TEST_F(EditorViewModelExportTest, RevealShowsOnlyTheLastExport)
{
    // Nothing has been exported yet, so the request must not reach the file manager.
    vm().exports().revealLastExportInFileManager();
    EXPECT_TRUE(fileRevealer->revealed.empty());
    seedChangedSong();
    ASSERT_TRUE(exportTo());
    vm().exports().revealLastExportInFileManager();
    ASSERT_EQ(fileRevealer->revealed.size(), 1U);
    EXPECT_EQ(fileRevealer->revealed.front(), destination);
    EXPECT_FALSE(vm().alert());

    // From here the fake reports that it cannot show the file. The earlier reveal left no alert,
    // so the one checked next comes from this attempt.
    fileRevealer->unavailable = true;
    vm().exports().revealLastExportInFileManager();
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Ordner konnte nicht geöffnet werden"));
    EXPECT_EQ(vm().alert()->message, ExportModel::unrevealedAlert(destination).message);
}

} // namespace
} // namespace belvane::test
