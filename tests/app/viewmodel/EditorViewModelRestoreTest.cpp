// The snapshot of an earlier run: loaded and offered at start-up, restored as
// a project with unexported changes, or discarded; damaged snapshots are
// refused or corrected before anything reaches the importer.
#include "tests/app/support/EditorViewModelFixture.h"

#include "BelvaneApp/viewmodel/FileBookmark.h"
#include "BelvaneAudio/storage/AppDirectoryError.h"
#include "BelvaneCore/domain/AudioDocumentError.h"

#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <stdexcept>

using namespace std::chrono_literals;

namespace belvane::test {
namespace {

// Every ordered comparison with this value is false, so a check that only looks for values that
// are too small or too large would let it through.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class EditorViewModelRestoreTest : public EditorViewModelFixture {
protected:
    // Builds the stored state with the parts a test wants to damage. TimeSelection::unchecked
    // skips the selection rules, which is what lets broken times into a snapshot. The date is
    // fixed, so two calls with equal arguments give equal snapshots, and the tests compare the
    // loaded one with a freshly built one.
    static ProjectSnapshot snapshot(std::optional<QByteArray> bookmark, std::optional<QString> recordingName,
                                    TimeSelection stored = TimeSelection::unchecked(5.0, 25.0, 60.0),
                                    ExportConfiguration configuration = ExportConfiguration::standard())
    {
        return ProjectSnapshot(ProjectSnapshot::currentSchemaVersion, std::move(bookmark), std::move(recordingName),
                               QStringLiteral("Aufnahme 21.12.26, 07:40"), 60.0, stored, configuration, true,
                               std::nullopt, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    }
    static ProjectSnapshot recordingSnapshot(TimeSelection stored = TimeSelection::unchecked(5.0, 25.0, 60.0),
                                             ExportConfiguration configuration = ExportConfiguration::standard())
    {
        return snapshot(std::nullopt, QStringLiteral("input-1.caf"), stored, configuration);
    }
    // Offers the snapshot as the start-up load does and restores it.
    void restore(const ProjectSnapshot& stored)
    {
        // The store must hold the snapshot before the load, since the load makes it the pending
        // one and the restore works on the pending one. The restore goes on in the background, so
        // settle() has to finish it before a test looks at the result.
        recovery->setStored(stored);
        run(vm().recovery().loadPendingRecovery());
        vm().restorePendingRecovery();
        settle();
    }
    // Checks what every refusal has in common, after restore() has run. The prompt is closed, but
    // the snapshot stays pending, so a failed attempt does not cost the user the saved work. No
    // document may be left behind and the importing flag must be down again.
    void expectRefused(const ProjectSnapshot& stored, const QString& message)
    {
        ASSERT_TRUE(vm().alert());
        EXPECT_EQ(vm().alert()->title, QStringLiteral("Projekt konnte nicht wiederhergestellt werden"));
        EXPECT_EQ(vm().alert()->message, message);
        EXPECT_EQ(vm().recovery().pendingRecovery(), stored);
        EXPECT_FALSE(vm().recovery().showsRecoveryPrompt());
        EXPECT_FALSE(vm().isImporting());
        EXPECT_FALSE(vm().project().document());
    }
    // A real file and the reference the autosave makes of it.
    QString makeSong()
    {
        const QString path = folder.filePath(QStringLiteral("song.wav"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // A few bytes will do, because the importer is a fake. Only the bookmark needs a file that
        // really exists.
        file.write("RIFF");
        return path;
    }

    QTemporaryDir folder;
    // The path the bare name input-1.caf is expected to lead to.
    const QUrl recordingURL = QUrl::fromLocalFile(QStringLiteral("/data/Recordings/input-1.caf"));
};

TEST_F(EditorViewModelRestoreTest, StartUpOffersTheSnapshotAndKeepsItsRecording)
{
    recovery->setStored(recordingSnapshot());
    run(vm().recovery().loadPendingRecovery());
    EXPECT_EQ(vm().recovery().pendingRecovery(), recordingSnapshot());
    EXPECT_TRUE(vm().recovery().showsRecoveryPrompt());
    ASSERT_EQ(recovery->cleanCalls().size(), 1U);
    // The clean-up is told which files to keep. The offered recording has to be among them, or it
    // would be deleted before the user has answered the prompt.
    EXPECT_EQ(recovery->cleanCalls()[0], QSet<QString>{QStringLiteral("input-1.caf")});
}

TEST_F(EditorViewModelRestoreTest, StartUpWithoutASnapshotCleansEverything)
{
    run(vm().recovery().loadPendingRecovery());
    EXPECT_FALSE(vm().recovery().pendingRecovery());
    EXPECT_FALSE(vm().recovery().showsRecoveryPrompt());
    ASSERT_EQ(recovery->cleanCalls().size(), 1U);
    // An empty set means that no recording is spared.
    EXPECT_TRUE(recovery->cleanCalls()[0].isEmpty());
}

TEST_F(EditorViewModelRestoreTest, FailedLoadOffersNothingAndRemovesNothing)
{
    recovery->loadResults().pushError(StoreBroken());
    run(vm().recovery().loadPendingRecovery());
    // Without a readable snapshot nobody knows which recording it names, so the start-up neither
    // looks for left-over files nor removes them.
    EXPECT_TRUE(recovery->findCalls().empty());
    EXPECT_TRUE(recovery->cleanCalls().empty()) << "nothing is removed when the snapshot is unreadable";
    EXPECT_FALSE(vm().recovery().showsRecoveryPrompt());
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Wiederherstellung nicht möglich"));
}

// An entry the clean-up refuses (a link out of Recordings) must not cost the
// snapshot: the next autosave would overwrite it.
TEST_F(EditorViewModelRestoreTest, FailedCleanUpIsReportedAndTheSnapshotStillOffered)
{
    recovery->setStored(recordingSnapshot());
    // The clean-up fails after the snapshot has been read, so the alert and the offer appear
    // together.
    recovery->cleanResults().pushError(AppDirectoryError());
    run(vm().recovery().loadPendingRecovery());
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Wiederherstellung nicht möglich"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Ein temporärer Pfad liegt außerhalb des App-Containers."));
    EXPECT_EQ(vm().recovery().pendingRecovery(), recordingSnapshot());
    EXPECT_TRUE(vm().recovery().showsRecoveryPrompt());
}

TEST_F(EditorViewModelRestoreTest, RecordingIsRestoredUnderTheSnapshotsNameAsAnUnsavedProject)
{
    const QString bookmark = makeSong();
    importer->inspectResults().push(FakeAudioImporter::documentFor(recordingURL, 60.0));
    // Carries both a valid bookmark and a recording name, to show which of them is used.
    const ProjectSnapshot stored = snapshot(makeFileBookmark(QUrl::fromLocalFile(bookmark)), QStringLiteral("input-1.caf"));
    restore(stored);
    ASSERT_EQ(importer->inspectCalls().size(), 1U);
    EXPECT_EQ(importer->inspectCalls()[0], recordingURL.toLocalFile()) << "the recording wins over the bookmark";
    ASSERT_TRUE(vm().project().document());
    // A recording takes the display name of the snapshot, not its file name. A file found through
    // its bookmark goes by its own name instead, as the next test shows.
    EXPECT_EQ(vm().project().document()->displayName(), stored.displayName);
    EXPECT_TRUE(vm().project().document()->isTemporaryRecording());
    EXPECT_EQ(vm().project().selection(), selection(5.0, 25.0, 60.0));
    EXPECT_TRUE(vm().project().loopEnabled());
    // The playhead goes to the start of the restored selection, here 5.0, and not to the start of
    // the file.
    EXPECT_EQ(vm().preview().playhead(), 5.0);
    EXPECT_TRUE(vm().project().dirtyState().isDirty());
    EXPECT_FALSE(vm().isImporting());
    EXPECT_FALSE(vm().recovery().pendingRecovery());
    EXPECT_FALSE(vm().recovery().showsRecoveryPrompt());
    EXPECT_EQ(analyzer->progressiveCalls().size(), 1U);
    // The restored project is dirty, yet only an edit asks for a save. One second is well past the
    // 450 ms wait.
    scheduler->advance(1s);
    EXPECT_TRUE(recovery->saveCalls().empty()) << "a restore schedules no save";
}

TEST_F(EditorViewModelRestoreTest, UsersFileIsFoundThroughItsBookmark)
{
    const QUrl song = QUrl::fromLocalFile(makeSong());
    restore(snapshot(makeFileBookmark(song), std::nullopt));
    ASSERT_EQ(importer->inspectCalls().size(), 1U);
    EXPECT_EQ(importer->inspectCalls()[0], song.toLocalFile());
    ASSERT_TRUE(vm().project().document());
    EXPECT_FALSE(vm().project().document()->isTemporaryRecording());
    // The snapshot's own display name is not used here.
    EXPECT_EQ(vm().project().document()->displayName(), QStringLiteral("song.wav"));
}

TEST_F(EditorViewModelRestoreTest, ReplacedFileIsAStaleBookmark)
{
    const QString path = makeSong();
    const QByteArray bookmark = makeFileBookmark(QUrl::fromLocalFile(path));
    const QString moved = folder.filePath(QStringLiteral("kept.wav"));
    // Afterwards the old path leads to a file with the same content that is still another file.
    // Keeping the original under its new name also stops the file system from giving its identity
    // to the copy. The bookmark must therefore notice more than a missing path.
    ASSERT_TRUE(QFile::rename(path, moved));
    ASSERT_TRUE(QFile::copy(moved, path));
    const ProjectSnapshot stored = snapshot(bookmark, std::nullopt);
    restore(stored);
    // The reference is checked before the importer is asked.
    EXPECT_TRUE(importer->inspectCalls().empty());
    expectRefused(stored, QStringLiteral("Die ursprüngliche Datei wurde verschoben. Bitte wähle sie erneut aus."));
}

TEST_F(EditorViewModelRestoreTest, DamagedSourceNamesNeverReachTheImporter)
{
    struct Case {
        const char* name;
        ProjectSnapshot stored;
        QString message;
    };
    // A recording name must be one plain file name. An empty string still counts as a name and is
    // refused as an invalid path, whereas a missing name without a bookmark means that the source
    // is missing. The two cases have different messages.
    const QString invalidPath = QStringLiteral("Der temporäre Aufnahmepfad ist ungültig.");
    const std::vector<Case> cases = {
        {"empty name", snapshot(std::nullopt, QString()), invalidPath},
        {"the folder itself", snapshot(std::nullopt, QStringLiteral(".")), invalidPath},
        {"the parent folder", snapshot(std::nullopt, QStringLiteral("..")), invalidPath},
        {"a parent path", snapshot(std::nullopt, QStringLiteral("../current-project.json")), invalidPath},
        {"a sub folder", snapshot(std::nullopt, QStringLiteral("a/input-1.caf")), invalidPath},
        {"an absolute path", snapshot(std::nullopt, QStringLiteral("/etc/passwd")), invalidPath},
        {"neither name nor bookmark", snapshot(std::nullopt, std::nullopt),
         QStringLiteral("Die ursprüngliche Audioquelle fehlt.")},
        {"a damaged bookmark", snapshot(QByteArray("concat:/a|/b"), std::nullopt),
         QStringLiteral("Die gespeicherte Dateireferenz ist beschädigt.")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh view model per row, so that no alert or pending snapshot of the row before can
        // satisfy the checks.
        destroyViewModel();
        makeViewModel();
        restore(row.stored);
        EXPECT_TRUE(importer->inspectCalls().empty());
        expectRefused(row.stored, row.message);
    }
}

TEST_F(EditorViewModelRestoreTest, MissingRecordingFailsWithTheImportersTextAndStaysPending)
{
    // The importer's own text reaches the alert, under the common title of a failed restore.
    importer->inspectResults().pushError(AudioDocumentError(AudioDocumentError::Kind::unreadable));
    const ProjectSnapshot stored = recordingSnapshot();
    restore(stored);
    expectRefused(stored, QStringLiteral("Die Audiodatei kann nicht gelesen oder decodiert werden."));
}

TEST_F(EditorViewModelRestoreTest, StoredSelectionIsUsedOnlyWhenItFitsTheFileAndTheRules)
{
    struct Case {
        const char* name;
        TimeSelection stored;
        double duration;
        TimeSelection expected;
    };
    // A selection that does not fit is replaced as a whole, not trimmed: the new one starts at 0
    // and lasts 30 s, or as long as the file if that is shorter. So 5 to 25 of 60 s becomes 0 to
    // 20 when the file now has 20 s, and 50 to 70 becomes 0 to 30 although its length of 20 s
    // would be allowed.
    const std::vector<Case> cases = {
        {"valid and matching", TimeSelection::unchecked(5.0, 25.0, 60.0), 60.0, selection(5.0, 25.0, 60.0)},
        {"another duration", TimeSelection::unchecked(5.0, 25.0, 60.0), 20.0, selection(0.0, 20.0, 20.0)},
        {"end before start", TimeSelection::unchecked(25.0, 5.0, 60.0), 60.0, selection(0.0, 30.0, 60.0)},
        {"too long", TimeSelection::unchecked(0.0, 45.0, 60.0), 60.0, selection(0.0, 30.0, 60.0)},
        {"empty", TimeSelection::unchecked(7.0, 7.0, 60.0), 60.0, selection(0.0, 30.0, 60.0)},
        {"not a number", TimeSelection::unchecked(nan, 10.0, 60.0), 60.0, selection(0.0, 30.0, 60.0)},
        {"beyond the file", TimeSelection::unchecked(50.0, 70.0, 60.0), 60.0, selection(0.0, 30.0, 60.0)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        destroyViewModel();
        makeViewModel();
        // The inspected length comes from the file and may differ from the stored 60 s. It is the
        // one that counts.
        importer->inspectResults().push(FakeAudioImporter::documentFor(recordingURL, row.duration));
        restore(recordingSnapshot(row.stored));
        EXPECT_EQ(vm().project().selection(), row.expected);
        EXPECT_EQ(vm().preview().playhead(), row.expected.start());
        EXPECT_FALSE(vm().alert());
    }
}

TEST_F(EditorViewModelRestoreTest, StoredSettingsAreCorrectedToWhatTheEncoderTakes)
{
    // Each value is judged alone. The sample rate, the channel count and the bit rate return to
    // the standard values, both unusable fades become 0, and the valid file type survives.
    ExportConfiguration damaged = ExportConfiguration::standard();
    damaged.fileType = ExportFileType::garageBand;
    damaged.sampleRate = 0.0;
    damaged.channelCount = 0;
    damaged.bitRate = 1'000'000'000'000;
    damaged.fadeInDuration = -4.0;
    damaged.fadeOutDuration = nan;
    restore(recordingSnapshot(TimeSelection::unchecked(5.0, 25.0, 60.0), damaged));
    ExportConfiguration expected = ExportConfiguration::standard();
    expected.fileType = ExportFileType::garageBand;
    expected.fadeInDuration = 0.0;
    expected.fadeOutDuration = 0.0;
    EXPECT_EQ(vm().project().exportConfiguration(), expected);

    // The counterpart: these values differ from the standard but are usable, so a correction that
    // simply reset everything would fail here.
    ExportConfiguration mono = ExportConfiguration::standard();
    mono.sampleRate = 48000.0;
    mono.channelCount = 1;
    mono.bitRate = 128000;
    destroyViewModel();
    makeViewModel();
    restore(recordingSnapshot(TimeSelection::unchecked(5.0, 25.0, 60.0), mono));
    EXPECT_EQ(vm().project().exportConfiguration(), mono) << "values the encoder takes stay";
}

TEST_F(EditorViewModelRestoreTest, RestoreOverAnOpenDocumentStopsItsPreviewAndForgetsItsUndoSteps)
{
    seedProject(document(60.0), 30.0);
    // Leaves one undo step, and the preview started next is playing. Without both, the checks
    // after the restore would prove nothing.
    vm().setSelectionDuration(10.0);
    run(vm().preview().startPreview());
    ASSERT_TRUE(vm().preview().isPlaying());
    ASSERT_EQ(undoStack.count(), 1);
    // Sets the pending snapshot directly, without the start-up load and its clean-up.
    vm().recovery().setPendingRecovery(recordingSnapshot());
    vm().restorePendingRecovery();
    settle();
    EXPECT_FALSE(vm().preview().isPlaying());
    EXPECT_EQ(previewer->stopCalls(), 1);
    // A step of the old document would otherwise put its selection on the restored one.
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_EQ(vm().project().document()->url(), recordingURL);
    EXPECT_EQ(vm().analysis().envelope(), WaveformEnvelope::empty());
}

TEST_F(EditorViewModelRestoreTest, RestoreRefusedByABlockerKeepsTheSnapshot)
{
    // The running export blocks the restore before the importer is asked, and the snapshot stays
    // pending for a later attempt.
    Access::setExporting(vm(), true);
    const ProjectSnapshot stored = recordingSnapshot();
    vm().recovery().setPendingRecovery(stored);
    vm().restorePendingRecovery();
    settle();
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Aktion gerade nicht möglich"));
    EXPECT_EQ(vm().recovery().pendingRecovery(), stored);
    EXPECT_TRUE(importer->inspectCalls().empty());
}

TEST_F(EditorViewModelRestoreTest, ProjectChangedDuringTheInspectionDropsTheRestore)
{
    // The closed gate stops the restore in the middle of the inspection. The settle() after the
    // start lets it get that far, so the recording really arrives in between.
    importer->inspectGate().hold();
    vm().recovery().setPendingRecovery(recordingSnapshot());
    vm().restorePendingRecovery();
    settle();
    const AudioDocument recording = document(20.0, true);
    Access::adoptRecording(vm(), recording);
    // The inspection now ends with a result for a project that has been replaced. It must be
    // dropped quietly, keeping the adopted recording, but the importing flag still has to be taken
    // back.
    importer->inspectGate().release();
    settle();
    EXPECT_EQ(vm().project().document(), recording);
    EXPECT_FALSE(vm().isImporting());
    EXPECT_FALSE(vm().alert());
}

TEST_F(EditorViewModelRestoreTest, DiscardClearsTheStoreAndForgetsTheSnapshot)
{
    recovery->setStored(recordingSnapshot());
    run(vm().recovery().loadPendingRecovery());
    vm().recovery().discardPendingRecovery();
    // The prompt closes at once, before the store has done its work. The snapshot is gone only
    // after settle().
    EXPECT_FALSE(vm().recovery().showsRecoveryPrompt());
    settle();
    EXPECT_FALSE(vm().recovery().pendingRecovery());
    EXPECT_FALSE(recovery->stored());
    // The first clean-up belongs to the load and spared input-1.caf. The second comes from the
    // discard and spares nothing.
    ASSERT_EQ(recovery->cleanCalls().size(), 2U);
    EXPECT_TRUE(recovery->cleanCalls()[1].isEmpty());
}

TEST_F(EditorViewModelRestoreTest, FailedDiscardKeepsTheSnapshot)
{
    recovery->setStored(recordingSnapshot());
    run(vm().recovery().loadPendingRecovery());
    // Queued only after the load, because the load cleans up too and would use up the error.
    recovery->cleanResults().pushError(StoreBroken());
    vm().recovery().discardPendingRecovery();
    settle();
    EXPECT_EQ(vm().recovery().pendingRecovery(), recordingSnapshot());
    EXPECT_FALSE(vm().recovery().showsRecoveryPrompt());
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Wiederherstellung konnte nicht verworfen werden"));
}

TEST_F(EditorViewModelRestoreTest, CleanUpKeepsTheOpenRecordingAndTheRunningCapture)
{
    const AudioDocument recording = document(20.0, true);
    seedProject(recording, 20.0);
    // The file of a running capture is not yet part of the project, so the clean-up has to learn
    // its name from the session.
    auto capture = std::make_shared<FakeAudioCaptureSession>(AudioSource::systemAudio(), 900.0);
    capture->setRecordingFileName(QStringLiteral("system-2.caf"));
    Access::setActiveCapture(vm(), capture);
    vm().recovery().discardPendingRecovery();
    settle();
    ASSERT_EQ(recovery->cleanCalls().size(), 1U);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(recovery->cleanCalls()[0], (QSet<QString>{recording.url().fileName(), QStringLiteral("system-2.caf")}));
}

} // namespace
} // namespace belvane::test
