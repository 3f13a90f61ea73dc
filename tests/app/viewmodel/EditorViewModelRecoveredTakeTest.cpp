// Recordings a crash cut short: found at start-up before the clean-up, kept by
// it, offered one at a time after the snapshot, restored as a finished
// recording is adopted, or removed.
#include "tests/app/support/EditorViewModelFixture.h"

#include "BelvaneAudio/storage/AppDirectoryError.h"

using namespace std::chrono_literals;

namespace belvane::test {
namespace {

// Bare file names, as takes and clean-up sets carry them; urlOf puts the folder in front.
const QString newerName = QStringLiteral("input-0F6B53C4-0D51-4C52-9A0A-2C5E5B0F0001.caf");
const QString olderName = QStringLiteral("system-0F6B53C4-0D51-4C52-9A0A-2C5E5B0F0002.caf");

// The length is chosen to tell cutting from rounding: 252.9 s is 4 minutes and 12.9 seconds, and
// the prompt must say 4:12, not 4:13.
RecoveredTake newerTake()
{
    return {newerName, QDateTime(QDate(2026, 12, 26), QTime(12, 33, 27), Qt::LocalTime), 252.9,
            QStringLiteral("Aufnahme 26. Dez. 2026, 12:33")};
}

// Checks the padding: 61.0 s has to read 1:01, and the hour 08:05.
RecoveredTake olderTake()
{
    return {olderName, QDateTime(QDate(2026, 12, 25), QTime(8, 5), Qt::LocalTime), 61.0,
            QStringLiteral("Systemaudio 25. Dez. 2026, 08:05")};
}

// Work saved from a temporary recording, so its file, input-1.caf, must survive the clean-up like
// a take. All values are fixed, the time included, so separate calls compare equal.
ProjectSnapshot songSnapshot()
{
    return ProjectSnapshot(ProjectSnapshot::currentSchemaVersion, std::nullopt, QStringLiteral("input-1.caf"),
                           QStringLiteral("Aufnahme 21.12.26, 07:40"), 60.0, TimeSelection::unchecked(5.0, 25.0, 60.0),
                           ExportConfiguration::standard(), false, std::nullopt,
                           QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
}

class EditorViewModelRecoveredTakeTest : public EditorViewModelFixture {
protected:
    // The path is only compared and handed to fakes, so no such folder has to exist.
    static QUrl urlOf(const QString& name) { return QUrl::fromLocalFile(QStringLiteral("/data/Recordings/") + name); }
    // Runs the search, the clean-up and the offer to their end, so checks can follow directly.
    // Restoring and discarding go on after their call and need settle().
    void start()
    {
        run(vm().recovery().loadPendingRecovery());
    }
    void expectOffered(const RecoveredTake& take)
    {
        EXPECT_EQ(vm().recovery().pendingRecoveredTake(), take);
        EXPECT_TRUE(vm().recovery().showsRecoveryPrompt());
        EXPECT_EQ(vm().recovery().recoveryPromptTitle(), QStringLiteral("Aufnahme wiederherstellen?"));
    }
    // The assertion leaves only this helper, not the calling test; it is there to protect the
    // dereferences below. The selection must be the initial one for the take's own length, not one
    // carried over from a restored snapshot.
    void expectAdopted(const RecoveredTake& take)
    {
        ASSERT_TRUE(vm().project().document());
        EXPECT_EQ(vm().project().document()->url(), urlOf(take.fileName));
        EXPECT_EQ(vm().project().document()->displayName(), take.displayName);
        EXPECT_TRUE(vm().project().document()->isTemporaryRecording());
        EXPECT_EQ(vm().project().selection(), TimeSelection::initial(vm().project().document()->duration()));
        EXPECT_TRUE(vm().project().dirtyState().isDirty()) << "closing and quitting review it";
        EXPECT_FALSE(vm().isImporting());
        EXPECT_FALSE(vm().recovery().pendingRecoveredTake());
        EXPECT_FALSE(vm().recovery().showsRecoveryPrompt());
    }
};

TEST_F(EditorViewModelRecoveredTakeTest, TakeIsKeptByTheCleanUpAndOfferedWithItsStartAndLength)
{
    recovery->setTakes({newerTake(), olderTake()});
    // Connected before the start, so that the one announcement is counted.
    SignalCount announced(&vm().recovery(), &RecoveryModel::pendingRecoveredTakeChanged);
    start();
    ASSERT_EQ(recovery->findCalls().size(), 1U);
    // No snapshot is stored, so the search is given no file name.
    EXPECT_TRUE(recovery->findCalls()[0].isEmpty());
    ASSERT_EQ(recovery->cleanCalls().size(), 1U);
    // Both takes are kept although only the newer is offered; a set holding just the offered one
    // would let the clean-up delete the other.
    EXPECT_EQ(recovery->cleanCalls()[0], (QSet<QString>{newerName, olderName}));
    expectOffered(newerTake());
    EXPECT_EQ(announced.value(), 1);
    EXPECT_FALSE(vm().recovery().pendingRecovery());
    EXPECT_EQ(vm().recovery().recoveryPromptMessage(),
              QStringLiteral("Belvane wurde während einer Aufnahme beendet. Die Aufnahme vom 26. Dez. 2026, 12:33 (4:12) ist erhalten."));
    EXPECT_EQ(RecoveryModel::recoveryRestoreButtonText(), QStringLiteral("Wiederherstellen"));
    EXPECT_EQ(RecoveryModel::recoveryDiscardButtonText(), QStringLiteral("Verwerfen"));
}

TEST_F(EditorViewModelRecoveredTakeTest, RestoredTakeIsAdoptedAsAFinishedRecording)
{
    recovery->setTakes({newerTake()});
    start();
    // The importer's answer has to be queued before restoring asks for it.
    importer->inspectResults().push(FakeAudioImporter::documentFor(urlOf(newerName), 252.9));
    vm().restorePendingRecovery();
    settle();
    EXPECT_EQ(recovery->finishCalls(), std::vector<QString>{newerName}) << "it is no take at the next start";
    EXPECT_EQ(importer->inspectCalls(), std::vector<QString>{urlOf(newerName).toLocalFile()});
    expectAdopted(newerTake());
    EXPECT_EQ(analyzer->progressiveCalls().size(), 1U);
    // The snapshot is saved by a delayed task on the fake scheduler, so time is moved by hand. The
    // save must name the take's file, or a later start could not find the restored work.
    scheduler->advance(450ms);
    ASSERT_EQ(recovery->saveCalls().size(), 1U);
    EXPECT_EQ(recovery->saveCalls()[0].temporaryRecordingRelativePath, newerName);
    EXPECT_EQ(recovery->saveCalls()[0].displayName, newerTake().displayName);
}

TEST_F(EditorViewModelRecoveredTakeTest, DiscardedTakeIsRemovedAndTheOlderOneWaitsForTheNextStart)
{
    recovery->setTakes({newerTake(), olderTake()});
    start();
    vm().recovery().discardPendingRecovery();
    settle();
    EXPECT_EQ(recovery->removeCalls(), std::vector<QString>{newerName});
    // The older take does not move up within this run, even though it is still in the store.
    EXPECT_FALSE(vm().recovery().pendingRecoveredTake());
    EXPECT_FALSE(vm().recovery().showsRecoveryPrompt());
    EXPECT_FALSE(vm().alert());

    // A later clean-up of this run still keeps the older take.
    vm().recovery().discardPendingRecovery();
    settle();
    // With nothing left to offer, the second discard still cleans up, and the last set handed over
    // must hold the older name.
    EXPECT_TRUE(recovery->cleanCalls().back().contains(olderName));
    ASSERT_EQ(recovery->takes().size(), 1U);

    // The fake store outlives the view model and plays the part of the disk: it now holds only the
    // older take, which the new run offers.
    destroyViewModel();
    makeViewModel();
    start();
    expectOffered(olderTake());
    EXPECT_EQ(vm().recovery().recoveryPromptMessage(),
              QStringLiteral("Belvane wurde während einer Aufnahme beendet. Die Aufnahme vom 25. Dez. 2026, 08:05 (1:01) ist erhalten."));
}

// Both decisions lead to the same take, by different routes: after a discard it is offered with no
// document open, after a restore it would replace unsaved work and has to pass the dialog first.
TEST_F(EditorViewModelRecoveredTakeTest, SnapshotComesFirstAndTheTakeFollowsWhateverIsDecided)
{
    for (const bool restoring : {false, true}) {
        SCOPED_TRACE(restoring ? "the snapshot is restored" : "the snapshot is discarded");
        // The old view model goes before the store is replaced, and the new one is made after, so
        // each pass runs on a fresh store with empty call lists.
        destroyViewModel();
        recovery = std::make_shared<FakeProjectRecovery>();
        recovery->setStored(songSnapshot());
        recovery->setTakes({newerTake()});
        makeViewModel();
        start();
        // One clean-up protects the snapshot's recording and the take together.
        EXPECT_EQ(recovery->cleanCalls()[0], (QSet<QString>{QStringLiteral("input-1.caf"), newerName}));
        EXPECT_EQ(vm().recovery().pendingRecovery(), songSnapshot());
        // One prompt at a time: the take stays unannounced until the snapshot is decided.
        EXPECT_FALSE(vm().recovery().pendingRecoveredTake());
        EXPECT_EQ(vm().recovery().recoveryPromptTitle(), QStringLiteral("Projekt wiederherstellen?"));
        EXPECT_FALSE(vm().recovery().recoveryPromptMessage());

        if (restoring)
            vm().restorePendingRecovery();
        else
            vm().recovery().discardPendingRecovery();
        settle();
        expectOffered(newerTake());
        if (!restoring) {
            EXPECT_TRUE(recovery->cleanCalls().back().contains(newerName)) << "the discard's clean-up keeps the take";
            continue;
        }
        // The restored snapshot is unexported work: the take waits behind the dialog.
        ASSERT_EQ(vm().project().document()->displayName(), songSnapshot().displayName);
        vm().restorePendingRecovery();
        settle();
        EXPECT_TRUE(vm().showsPendingProjectDialog());
        // While the dialog is open the take's file is untouched, so backing out would leave it a
        // take.
        EXPECT_TRUE(recovery->finishCalls().empty());
        // Queued only now, after the snapshot's restore, so that this answer belongs to the take.
        importer->inspectResults().push(FakeAudioImporter::documentFor(urlOf(newerName), 252.9));
        // Giving up the open work lets the waiting restore go on; the take is not asked for again.
        vm().discardChangesForPendingAction();
        settle();
        expectAdopted(newerTake());
    }
}

// A failed clean-up does not end the start: the alert and the prompt stand side by side.
TEST_F(EditorViewModelRecoveredTakeTest, StrayLinkInRecordingsIsReportedAndTheTakeStillOffered)
{
    recovery->setTakes({newerTake()});
    recovery->cleanResults().pushError(AppDirectoryError());
    start();
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Wiederherstellung nicht möglich"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Ein temporärer Pfad liegt außerhalb des App-Containers."));
    expectOffered(newerTake());
}

// Without the search's result the clean-up would not know which files are takes and could delete
// one, so it is not run at all. The snapshot does not depend on the search and is still offered.
TEST_F(EditorViewModelRecoveredTakeTest, FailedSearchRemovesNothingAndStillOffersTheSnapshot)
{
    recovery->setStored(songSnapshot());
    recovery->findResults().pushError(StoreBroken());
    start();
    EXPECT_TRUE(recovery->cleanCalls().empty());
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Wiederherstellung nicht möglich"));
    EXPECT_EQ(vm().recovery().pendingRecovery(), songSnapshot());
    EXPECT_TRUE(vm().recovery().showsRecoveryPrompt());
}

// One row of the failure table: `restoring` picks restore or discard, `inspectionFails` makes the
// importer fail before the take is finished, and `title` is the alert expected.
struct TakeFailure {
    const char* name;
    bool restoring;
    bool inspectionFails;
    QString title;
};

TEST_F(EditorViewModelRecoveredTakeTest, FailedRestoreOrDiscardKeepsTheTakeForTheNextStart)
{
    const std::vector<TakeFailure> cases = {
        {"the take cannot be read", true, true, QStringLiteral("Aufnahme konnte nicht wiederhergestellt werden")},
        {"the take cannot be finished", true, false, QStringLiteral("Aufnahme konnte nicht wiederhergestellt werden")},
        {"the take cannot be removed", false, false, QStringLiteral("Aufnahme konnte nicht verworfen werden")},
    };
    for (const TakeFailure& row : cases) {
        SCOPED_TRACE(row.name);
        destroyViewModel();
        recovery = std::make_shared<FakeProjectRecovery>();
        recovery->setTakes({newerTake()});
        makeViewModel();
        start();
        // Queued only for the row that uses it: the importer is not replaced between rows, so an
        // unused error would reach the next one.
        if (row.inspectionFails)
            importer->inspectResults().pushError(StoreBroken());
        // Both errors are queued in every row, though each reaches one of them at most; what is
        // left over goes with the store when the next row replaces it.
        recovery->finishResults().pushError(StoreBroken());
        recovery->removeResults().pushError(StoreBroken());
        if (row.restoring)
            vm().restorePendingRecovery();
        else
            vm().recovery().discardPendingRecovery();
        settle();
        ASSERT_TRUE(vm().alert());
        EXPECT_EQ(vm().alert()->title, row.title);
        // Holds for the finishing failure too: the take was readable there, yet no document may
        // open until its file is finished.
        EXPECT_FALSE(vm().project().document());
        EXPECT_FALSE(vm().isImporting());
        if (row.inspectionFails) {
            // Shows the order of a restore: inspect first, finish second. The other way round, an
            // unreadable file would no longer be found as a take.
            EXPECT_TRUE(recovery->finishCalls().empty()) << "an unreadable take stays a take";
        }
        // Brings about one more clean-up after the failure. The name must still be in its set, or
        // the take would be deleted before the next start could offer it.
        vm().recovery().discardPendingRecovery();
        settle();
        EXPECT_TRUE(recovery->cleanCalls().back().contains(newerName));
    }
}

} // namespace
} // namespace belvane::test
