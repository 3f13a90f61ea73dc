// The recovery snapshot: the debounced autosave of the project, and the
// snapshot of an earlier run offered, restored or discarded at start-up.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/FileBookmark.h"
#include "BelvaneApp/viewmodel/RecoveryError.h"
#include "BelvaneAudio/storage/SafePath.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <chrono>

namespace belvane {

namespace {

// Quiet time before an autosave. With changes at 0, 200 and 400 ms, the first two waits are
// cancelled and the save starts at about 850 ms.
constexpr std::chrono::milliseconds recoverySaveDelay(450);

QString recoveryClearFailedTitle()
{
    return QStringLiteral("Wiederherstellung konnte nicht bereinigt werden");
}

QString recoverySaveFailedTitle()
{
    return QStringLiteral("Wiederherstellung konnte nicht gesichert werden");
}

QString recoveryUnavailableTitle()
{
    return QStringLiteral("Wiederherstellung nicht möglich");
}

// The sampling rates of AAC and the bit rates the encoder offers, per file.
constexpr std::array<double, 12> aacSampleRates = {8000, 11025, 12000, 16000, 22050, 24000,
                                                   32000, 44100, 48000, 64000, 88200, 96000};
constexpr std::int64_t minimumBitRate = 32000;
constexpr std::int64_t maximumBitRate = 320000;

// The stored selection when it still fits the file and keeps the selection
// rules; otherwise the first selection of a newly opened file.
TimeSelection restoredSelection(const TimeSelection& stored, double duration)
{
    // The lengths must match exactly: a selection stored for 60.0 seconds is dropped when the file
    // now measures 60.5, since its limits were chosen against another length.
    if (stored.sourceDuration() == duration) {
        try {
            return TimeSelection(stored.start(), stored.end(), duration);
        } catch (const TimeSelectionError&) {
            // A damaged or edited file: start over as after an open.
        }
    }
    return TimeSelection::initial(duration);
}

// A snapshot is outside input: the fades go through the correcting
// constructor, and values the encoder cannot take become the standard ones.
ExportConfiguration restoredConfiguration(const ExportConfiguration& stored)
{
    // Each field is checked by itself, so one bad value does not cost the others: a stored rate of
    // 44000 falls back to the standard rate while a valid bit rate beside it is kept.
    ExportConfiguration configuration(stored.fileType, stored.sampleRate, stored.channelCount, stored.bitRate,
                                      stored.fadeInDuration, stored.fadeOutDuration);
    const ExportConfiguration standard = ExportConfiguration::standard();
    if (std::find(aacSampleRates.begin(), aacSampleRates.end(), configuration.sampleRate) == aacSampleRates.end())
        configuration.sampleRate = standard.sampleRate;
    if (configuration.channelCount < 1 || configuration.channelCount > 2)
        configuration.channelCount = standard.channelCount;
    // Both limits are allowed values; 32000 and 320000 pass, 31999 does not.
    if (configuration.bitRate < minimumBitRate || configuration.bitRate > maximumBitRate)
        configuration.bitRate = standard.bitRate;
    return configuration;
}

// Accepts a single path component only, because the name is joined to the recordings directory
// later. "take.m4a" passes; an empty name, "..", "a/b" and a name with a null character do not.
bool isBareFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0)) && QFileInfo(name).fileName() == name;
}

} // namespace

// The token is the revision at the time of scheduling. If the project has moved on during the
// sleep, this task writes nothing.
QCoro::Task<> EditorViewModel::runDebouncedRecoverySave(QPointer<EditorViewModel> self, std::shared_ptr<Scheduler> scheduler,
                                                        std::optional<ProjectRevisionToken> token, std::stop_token stop)
{
    const Currency current(self, stop);
    co_await scheduler->sleep(recoverySaveDelay, stop);
    if (!current() || self->currentRevisionToken() != token)
        co_return;
    co_await self->persistRecoverySnapshot(token, stop);
}

// Each call cancels the waiting save and starts the delay again, so a run of quick changes ends in
// one write. The task holds only a QPointer and therefore does not keep the view model alive.
void EditorViewModel::scheduleRecoverySave()
{
    if (m_recoverySaveTask)
        m_recoverySaveTask->cancel();
    // The task leaves its handle in place when it ends; the next schedule
    // replaces it.
    m_recoverySaveTask = spawn([self = QPointer<EditorViewModel>(this), scheduler = m_environment.scheduler,
                                token = currentRevisionToken()](std::stop_token stop) {
        return runDebouncedRecoverySave(self, scheduler, token, std::move(stop));
    });
}

// True during the delay and also during the write that follows it. The finished check is needed
// because the handle stays set after the task has ended.
bool EditorViewModel::isRecoverySaveWaiting() const
{
    return m_recoverySaveTask && !m_recoverySaveTask->isFinished();
}

// Skips the delay. The pending autosave is cancelled first so that it does not write a second time
// after this one, and the token is read at the call, so the state saved is the present one.
QCoro::Task<bool> EditorViewModel::saveRecoveryNow(std::stop_token stop)
{
    if (m_recoverySaveTask)
        m_recoverySaveTask->cancel();
    m_recoverySaveTask.reset();
    return persistRecoverySnapshot(currentRevisionToken(), std::move(stop));
}

// Yields true when the snapshot was written, or when there was nothing to protect and the stored
// one was cleared. It yields false for an outdated token, a requested stop or a failure; failures
// are also shown while the view model exists.
QCoro::Task<bool> EditorViewModel::persistRecoverySnapshot(std::optional<ProjectRevisionToken> expected, std::stop_token stop)
{
    // `this` is only touched after a wait while `current` says the view model still exists.
    const Currency current(this);
    const std::shared_ptr<ProjectRecovering> recovery = m_recovery;

    // A project without unsaved changes, document or selection needs no snapshot, and an old one
    // left in place would be offered at the next start. This comes before the token check, so
    // clearing happens whatever revision was expected.
    if (!m_dirtyState.isDirty() || !m_document || !m_selection) {
        try {
            co_await recovery->clear();
        } catch (...) {
            if (current())
                presentError(std::current_exception(), recoveryClearFailedTitle());
            co_return false;
        }
        co_return true;
    }
    if (currentRevisionToken() != expected)
        co_return false;

    // This reference into the view model is used only up to the building of the snapshot, with no
    // wait in between; the save works on the snapshot's own values.
    const AudioDocument& document = *m_document;
    std::optional<QByteArray> bookmark;
    std::optional<QString> recordingName;
    // Exactly one of the two sources is set. A temporary recording is stored by bare file name,
    // which resolveSnapshotSource joins to the recordings directory again; any other file is
    // stored as a bookmark.
    if (document.isTemporaryRecording()) {
        recordingName = document.url().fileName();
    } else {
        try {
            bookmark = makeBookmark(document.url());
        } catch (...) {
            presentError(std::current_exception(), recoverySaveFailedTitle());
            co_return false;
        }
    }
    ProjectSnapshot snapshot(ProjectSnapshot::currentSchemaVersion, bookmark, recordingName, document.displayName(),
                             document.duration(), *m_selection, m_exportConfiguration, m_loopEnabled, std::nullopt,
                             QDateTime::currentDateTimeUtc());
    // Last point at which a stop prevents the write, since save is not given the token.
    if (stop.stop_requested())
        co_return false;
    try {
        co_await recovery->save(std::move(snapshot));
    } catch (...) {
        if (current())
            presentError(std::current_exception(), recoverySaveFailedTitle());
        co_return false;
    }
    co_return true;
}

QByteArray EditorViewModel::makeBookmark(const QUrl& url) const
{
    return m_environment.makeBookmark(url);
}

} // namespace belvane

namespace belvane {

// Gives bare file names, not paths. The set reflects the moment of the call, so it has to be taken
// after any wait that could change the document, the capture or the list of takes.
QSet<QString> EditorViewModel::keptTemporaryFiles() const
{
    // The clean-up must never take the recording that is open or being made.
    QSet<QString> kept;
    if (m_document && m_document->isTemporaryRecording())
        kept.insert(m_document->url().fileName());
    if (m_activeCapture && !m_activeCapture->recordingFileName().isEmpty())
        kept.insert(m_activeCapture->recordingFileName());
    // Takes not yet decided wait for a later start.
    for (const RecoveredTake& take : m_recoveredTakes)
        kept.insert(take.fileName);
    return kept;
}

// Runs in a fixed order: load the snapshot, look for cut-short takes, clean up, then offer. Each
// step widens or uses the set of files to keep, so cleaning earlier could remove a recording that
// is about to be offered.
QCoro::Task<> EditorViewModel::loadPendingRecovery(std::stop_token stop)
{
    // Two checks with different uses: alive allows an error to be shown even after a stop was
    // requested, while current also ends the work on a stop.
    const Currency alive(this);
    const Currency current(this, stop);
    const std::shared_ptr<ProjectRecovering> recovery = m_recovery;
    std::optional<ProjectSnapshot> snapshot;
    try {
        QCoro::Task<std::optional<ProjectSnapshot>> loading = recovery->load();
        snapshot = co_await std::move(loading);
    } catch (...) {
        // Nothing is cleaned up: the files may belong to the snapshot that failed to load.
        if (alive())
            presentError(std::current_exception(), recoveryUnavailableTitle());
        co_return;
    }
    if (!current())
        co_return;
    // The snapshot's recording belongs to no open document yet, so keptTemporaryFiles does not
    // know it and it is added by hand.
    QSet<QString> keeping = keptTemporaryFiles();
    if (snapshot && snapshot->temporaryRecordingRelativePath)
        keeping.insert(*snapshot->temporaryRecordingRelativePath);
    // Recordings a crash cut short are looked for before anything is removed;
    // when that fails, nothing is.
    bool mayClean = true;
    try {
        QCoro::Task<std::vector<RecoveredTake>> finding = recovery->findRecoveredTakes(keeping, stop);
        m_recoveredTakes = co_await std::move(finding);
    } catch (...) {
        mayClean = false;
        if (alive())
            presentError(std::current_exception(), recoveryUnavailableTitle());
    }
    if (!current())
        co_return;
    // The set was built before the search, so the takes just found have to be added or the
    // clean-up would treat them as orphans.
    for (const RecoveredTake& take : m_recoveredTakes)
        keeping.insert(take.fileName);
    // One take is offered per start. With three found, the first goes to the prompt and the other
    // two stay in m_recoveredTakes, which keeps their files for later.
    if (!m_recoveredTakes.empty())
        m_takeToOffer = m_recoveredTakes.front();
    if (mayClean) {
        try {
            QCoro::Task<> cleaning = recovery->cleanOrphanedTemporaryFiles(std::move(keeping), stop);
            co_await std::move(cleaning);
        } catch (...) {
            // An entry the clean-up refused stays untouched; the work it did
            // not reach is no reason to withhold the recovery, whose restore
            // checks its own file.
            if (alive())
                presentError(std::current_exception(), recoveryUnavailableTitle());
        }
    }
    if (!current())
        co_return;
    // A snapshot goes first; the take then waits in m_takeToOffer until that decision has been
    // carried out.
    if (!snapshot) {
        offerRecoveredTake();
        co_return;
    }
    assign(m_pendingRecovery, std::move(snapshot), &EditorViewModel::pendingRecoveryChanged);
    setShowsRecoveryPrompt(true);
}

// Answers whichever offer is open, the take before the project. The offer is copied and cleared
// before the task starts, so a second call finds nothing to restore again.
void EditorViewModel::restorePendingRecovery()
{
    if (m_pendingRecoveredTake) {
        const RecoveredTake take = *m_pendingRecoveredTake;
        assign(m_pendingRecoveredTake, std::nullopt, &EditorViewModel::pendingRecoveredTakeChanged);
        setShowsRecoveryPrompt(false);
        spawn([self = QPointer<EditorViewModel>(this), take](std::stop_token stop) {
            return runTakeRestore(self, take, std::move(stop));
        });
        return;
    }
    if (!m_pendingRecovery)
        return;
    ProjectSnapshot snapshot = *m_pendingRecovery;
    assign(m_pendingRecovery, std::nullopt, &EditorViewModel::pendingRecoveryChanged);
    setShowsRecoveryPrompt(false);
    spawn([self = QPointer<EditorViewModel>(this), snapshot](std::stop_token stop) {
        return runSnapshotRestore(self, snapshot, std::move(stop));
    });
}

// The take is offered after the restore has ended, whether or not it succeeded. A restored project
// counts as changed, so accepting the take then goes through the unsaved-changes dialog.
QCoro::Task<> EditorViewModel::runSnapshotRestore(QPointer<EditorViewModel> self, ProjectSnapshot snapshot,
                                                  std::stop_token stop)
{
    const Currency current(self);
    if (!current())
        co_return;
    QCoro::Task<> restoring = self->restoreProject(std::move(snapshot), std::move(stop));
    co_await std::move(restoring);
    if (current())
        self->offerRecoveredTake();
}

// Throws a RecoveryError when the recording name is not a bare file name, the bookmark is stale or
// no source is stored. restoreProject calls it inside its try block, so these end up in
// failRestore.
QUrl EditorViewModel::resolveSnapshotSource(const ProjectSnapshot& snapshot) const
{
    // A snapshot with both names restores the recording.
    if (snapshot.temporaryRecordingRelativePath) {
        const QString& name = *snapshot.temporaryRecordingRelativePath;
        if (!isBareFileName(name))
            throw RecoveryError(RecoveryError::Kind::invalidPath);
        const QString directory = m_recordingsDirectory.toLocalFile();
        const QString path = QDir(directory).filePath(name);
        SafePath::assertDescendant(path, directory);
        return QUrl::fromLocalFile(path);
    }
    if (snapshot.sourceBookmark) {
        // The resolver accepts only absolute, clean local paths.
        const FileBookmarkResolution resolved = resolveFileBookmark(*snapshot.sourceBookmark);
        if (resolved.isStale)
            throw RecoveryError(RecoveryError::Kind::staleBookmark);
        return resolved.url;
    }
    throw RecoveryError(RecoveryError::Kind::missingSource);
}

// Reads and checks the file first and changes the project last, in applySnapshot. A failure on the
// way therefore leaves the open document in place and puts the snapshot back as pending.
QCoro::Task<> EditorViewModel::restoreProject(ProjectSnapshot snapshot, std::stop_token stop)
{
    if (const auto blocker = availability(ProjectOperation::importFile).blocker()) {
        presentRefusal(*blocker);
        // Dropping it here would let the next autosave overwrite the only copy.
        assign(m_pendingRecovery, snapshot, &EditorViewModel::pendingRecoveryChanged);
        co_return;
    }
    const Currency alive(this);
    const std::shared_ptr<AudioImporting> importer = m_importer;
    // Taken before the first wait, so stopPreviewBeforeRestore can tell whether the project was
    // changed while the file was being inspected.
    const std::optional<ProjectRevisionToken> token = currentRevisionToken();
    const QUuid id = beginImport();

    std::optional<AudioDocument> imported;
    std::exception_ptr failure;
    try {
        const QUrl url = resolveSnapshotSource(snapshot);
        QCoro::Task<AudioDocument> inspecting = importer->inspect(url, stop);
        imported = co_await std::move(inspecting);
        throwIfCancelled(stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive())
        co_return;
    // A cancellation is not reported as an error; only the import is closed.
    if (isCancellation(failure)) {
        finishImport(id);
        co_return;
    }
    if (failure) {
        failRestore(id, failure, std::move(snapshot));
        co_return;
    }
    QCoro::Task<bool> stopping = stopPreviewBeforeRestore(id, token, stop);
    const bool stillCurrent = co_await std::move(stopping);
    if (!alive() || !stillCurrent)
        co_return;
    try {
        applySnapshot(snapshot, std::move(*imported));
    } catch (...) {
        failRestore(id, std::current_exception(), std::move(snapshot));
        co_return;
    }
    finishImport(id);
}

// Shared by the project and the take restore as the last gate before the document is replaced.
// False means the caller must stop; if the view model still exists, the import has been finished
// here.
QCoro::Task<bool> EditorViewModel::stopPreviewBeforeRestore(QUuid id, std::optional<ProjectRevisionToken> token,
                                                            std::stop_token stop)
{
    const Currency alive(this);
    const Currency current = Currency(this, stop).whileStored(&EditorViewModel::m_activeImportID, id);
    // Checked before the preview is stopped, so a restore that has been overtaken does not
    // interrupt playback of the newer state.
    if (m_activeImportID != id || currentRevisionToken() != token) {
        finishImport(id);
        co_return false;
    }
    // Nothing of an open document may play on or be undone into the restored one.
    QCoro::Task<> stopping = stopPreview();
    co_await std::move(stopping);
    // Existence is tested alone first, because finishImport below needs the view model. Import id
    // and revision are then compared again, as both may have changed during the wait.
    if (!alive())
        co_return false;
    if (!current() || currentRevisionToken() != token) {
        finishImport(id);
        co_return false;
    }
    co_return true;
}

// Replaces the whole editing state in one go, without a wait, so no other task sees half of it.
// Marking it changed matters for the autosave too: persistRecoverySnapshot clears the stored
// snapshot of a project that is not dirty.
void EditorViewModel::applySnapshot(const ProjectSnapshot& snapshot, AudioDocument imported)
{
    if (snapshot.temporaryRecordingRelativePath) {
        // The snapshot supplies only the name shown to the user; location, length and audio format
        // come from the file as just inspected.
        imported = AudioDocument(imported.id(), imported.url(), snapshot.displayName, imported.duration(),
                                 imported.sampleRate(), imported.channelCount(), true, imported.createdAt());
    }
    // Decided before anything changes, so a refused restore leaves the project as it was.
    const TimeSelection selection = restoredSelection(snapshot.selection, imported.duration());
    if (m_undoStack)
        m_undoStack->clear();
    assign(m_document, std::move(imported), &EditorViewModel::documentChanged);
    // The old waveform and live samples belong to the previous document and are emptied until the
    // analysis started at the end delivers new ones.
    setEnvelope(WaveformEnvelope::empty());
    setLiveSamples({});
    assign(m_selection, selection, &EditorViewModel::selectionChanged);
    assign(m_exportConfiguration, restoredConfiguration(snapshot.exportConfiguration),
           &EditorViewModel::exportConfigurationChanged);
    assign(m_loopEnabled, snapshot.loopEnabled, &EditorViewModel::loopEnabledChanged);
    // The old position may lie beyond the end of the new file; the start of the selection lies
    // within it.
    assign(m_playhead, selection.start(), &EditorViewModel::playheadChanged);
    assign(m_analysisErrorMessage, std::nullopt, &EditorViewModel::analysisErrorMessageChanged);
    // Restored work counts as not exported yet.
    mutateDirty([](DirtyState& state) { state.markChanged(); });
    startAnalysisOfCurrentDocument();
}

// The message appears only while this import is still the active one, but the snapshot becomes
// pending again in either case, so a failed attempt does not lose it.
void EditorViewModel::failRestore(const QUuid& id, std::exception_ptr error, ProjectSnapshot snapshot)
{
    if (m_activeImportID == id)
        presentError(error, QStringLiteral("Projekt konnte nicht wiederhergestellt werden"));
    finishImport(id);
    assign(m_pendingRecovery, std::move(snapshot), &EditorViewModel::pendingRecoveryChanged);
}

// Unlike a restore, discarding a project leaves m_pendingRecovery set until the store has been
// cleared; runDiscardRecovery resets it on success.
void EditorViewModel::discardPendingRecovery()
{
    if (m_pendingRecoveredTake) {
        const RecoveredTake take = *m_pendingRecoveredTake;
        assign(m_pendingRecoveredTake, std::nullopt, &EditorViewModel::pendingRecoveredTakeChanged);
        setShowsRecoveryPrompt(false);
        spawn([self = QPointer<EditorViewModel>(this), recovery = m_recovery, take](std::stop_token) {
            return runTakeDiscard(self, recovery, take);
        });
        return;
    }
    setShowsRecoveryPrompt(false);
    spawn([self = QPointer<EditorViewModel>(this), recovery = m_recovery, snapshot = m_pendingRecovery](std::stop_token stop) {
        return runDiscardRecovery(self, recovery, snapshot, std::move(stop));
    });
}

// Clears the stored snapshot before removing files, so a failure in between does not leave a
// snapshot that points to a deleted recording.
QCoro::Task<> EditorViewModel::runDiscardRecovery(QPointer<EditorViewModel> self, std::shared_ptr<ProjectRecovering> recovery,
                                                  std::optional<ProjectSnapshot> snapshot, std::stop_token stop)
{
    const Currency current(self);
    if (!current())
        co_return;
    std::exception_ptr failure;
    try {
        QCoro::Task<> clearing = recovery->clear();
        co_await std::move(clearing);
        if (!current())
            co_return;
        // The discarded snapshot's recording is deliberately not added to the set, so it can be
        // removed here, while undecided takes stay protected by keptTemporaryFiles.
        QCoro::Task<> cleaning = recovery->cleanOrphanedTemporaryFiles(self->keptTemporaryFiles(), stop);
        co_await std::move(cleaning);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (failure) {
        // A snapshot that became pending during the waits is not overwritten. Likewise, on success
        // the pending one is reset only if it is still the one discarded.
        if (!self->m_pendingRecovery)
            self->assign(self->m_pendingRecovery, snapshot, &EditorViewModel::pendingRecoveryChanged);
        self->presentError(failure, QStringLiteral("Wiederherstellung konnte nicht verworfen werden"));
    } else if (self->m_pendingRecovery == snapshot) {
        self->assign(self->m_pendingRecovery, std::nullopt, &EditorViewModel::pendingRecoveryChanged);
    }
    // Reached after success and failure alike, so a problem with the project does not hold back
    // the take.
    self->offerRecoveredTake();
}

} // namespace belvane
