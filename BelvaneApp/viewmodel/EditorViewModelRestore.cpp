// Restoring what an earlier run left: the snapshot of its project, and a
// recording a crash cut short, which becomes the document as a finished
// recording is adopted.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/GuardedStep.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <algorithm>
#include <array>

namespace belvane {

namespace {

// The sampling rates of AAC and the bit rates the encoder offers, per file.
constexpr std::array<double, 12> aacSampleRates = {8000, 11025, 12000, 16000, 22050, 24000,
                                                   32000, 44100, 48000, 64000, 88200, 96000};
constexpr std::int64_t minimumBitRate = 32000;
constexpr std::int64_t maximumBitRate = 320000;

// The stored selection when it still fits the file and keeps the selection
// rules; otherwise the first selection of a newly opened file.
TimeSelection restoredSelection(const TimeSelection& stored, double duration)
{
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
    ExportConfiguration configuration(stored.fileType, stored.sampleRate, stored.channelCount, stored.bitRate,
                                      stored.fadeInDuration, stored.fadeOutDuration);
    const ExportConfiguration standard = ExportConfiguration::standard();
    if (std::find(aacSampleRates.begin(), aacSampleRates.end(), configuration.sampleRate) == aacSampleRates.end())
        configuration.sampleRate = standard.sampleRate;
    if (configuration.channelCount < 1 || configuration.channelCount > 2)
        configuration.channelCount = standard.channelCount;
    if (configuration.bitRate < minimumBitRate || configuration.bitRate > maximumBitRate)
        configuration.bitRate = standard.bitRate;
    return configuration;
}

} // namespace

void EditorViewModel::restorePendingRecovery()
{
    if (std::optional<RecoveredTake> take = m_recovery->takePendingRecoveredTake()) {
        m_recovery->setShowsRecoveryPrompt(false);
        spawn([self = QPointer<EditorViewModel>(this), take = *take](std::stop_token stop) {
            return runStep(self, &EditorViewModel::restoreRecoveredTake, take, false, std::move(stop));
        });
        return;
    }
    if (!m_recovery->pendingRecovery())
        return;
    ProjectSnapshot snapshot = *m_recovery->takePendingRecovery();
    m_recovery->setShowsRecoveryPrompt(false);
    spawn([self = QPointer<EditorViewModel>(this), snapshot](std::stop_token stop) {
        return runSnapshotRestore(self, snapshot, std::move(stop));
    });
}

QCoro::Task<> EditorViewModel::runSnapshotRestore(QPointer<EditorViewModel> self, ProjectSnapshot snapshot,
                                                  std::stop_token stop)
{
    const Currency current(self);
    if (!current())
        co_return;
    BELVANE_STEP(current, self->restoreProject(std::move(snapshot), std::move(stop)));
    self->m_recovery->offerRecoveredTake();
}

QCoro::Task<> EditorViewModel::restoreProject(ProjectSnapshot snapshot, std::stop_token stop)
{
    if (const auto blocker = availability(ProjectOperation::importFile).blocker()) {
        presentRefusal(*blocker);
        // Dropping it here would let the next autosave overwrite the only copy.
        m_recovery->setPendingRecovery(snapshot);
        co_return;
    }
    const Currency alive(this);
    const std::shared_ptr<AudioImporting> importer = m_importer;
    const std::optional<ProjectRevisionToken> token = m_project->currentRevisionToken();
    const QUuid id = beginImport();

    std::optional<AudioDocument> imported;
    std::exception_ptr failure;
    try {
        const QUrl url = m_recovery->resolveSnapshotSource(snapshot);
        QCoro::Task<AudioDocument> inspecting = importer->inspect(url.toLocalFile(), stop);
        imported = co_await std::move(inspecting);
        throwIfCancelled(stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive())
        co_return;
    if (isCancellation(failure)) {
        finishImport(id);
        co_return;
    }
    if (failure) {
        failRestore(id, failure, std::move(snapshot));
        co_return;
    }
    bool stillCurrent = false;
    BELVANE_STEP(alive, into(stillCurrent, stopPreviewBeforeRestore(id, token, stop)));
    if (!stillCurrent)
        co_return;
    try {
        applySnapshot(snapshot, std::move(*imported));
    } catch (...) {
        failRestore(id, std::current_exception(), std::move(snapshot));
        co_return;
    }
    finishImport(id);
}

QCoro::Task<bool> EditorViewModel::stopPreviewBeforeRestore(QUuid id, std::optional<ProjectRevisionToken> token,
                                                            std::stop_token stop)
{
    const Currency alive(this);
    const Currency current = Currency(this, stop).whileStored(&EditorViewModel::m_activeImportID, id);
    if (m_activeImportID != id || m_project->currentRevisionToken() != token) {
        finishImport(id);
        co_return false;
    }
    // Nothing of an open document may play on or be undone into the restored one.
    BELVANE_STEP(alive, m_preview->stopPreview(), false);
    if (!current() || m_project->currentRevisionToken() != token) {
        finishImport(id);
        co_return false;
    }
    co_return true;
}

void EditorViewModel::applySnapshot(const ProjectSnapshot& snapshot, AudioDocument imported)
{
    if (snapshot.temporaryRecordingRelativePath) {
        imported = AudioDocument(imported.id(), imported.url(), snapshot.displayName, imported.duration(),
                                 imported.sampleRate(), imported.channelCount(), true, imported.createdAt());
    }
    // Decided before anything changes, so a refused restore leaves the project as it was.
    const TimeSelection selection = restoredSelection(snapshot.selection, imported.duration());
    ProjectModel& project = *m_project;
    project.clearUndo();
    project.setDocument(std::move(imported));
    m_analysis->setEnvelope(WaveformEnvelope::empty());
    m_recording->setLiveSamples({});
    project.setSelection(selection);
    project.setExportConfiguration(restoredConfiguration(snapshot.exportConfiguration));
    project.setLoopEnabled(snapshot.loopEnabled);
    m_preview->setPlayhead(selection.start());
    m_analysis->clearErrorMessage();
    // Restored work counts as not exported yet.
    project.mutateDirty([](DirtyState& state) { state.markChanged(); });
    m_analysis->startAnalysisOfCurrentDocument();
}

void EditorViewModel::failRestore(const QUuid& id, std::exception_ptr error, ProjectSnapshot snapshot)
{
    if (m_activeImportID == id)
        presentError(error, QStringLiteral("Projekt konnte nicht wiederhergestellt werden"));
    finishImport(id);
    m_recovery->setPendingRecovery(std::move(snapshot));
}

bool EditorViewModel::admitRecoveredTake(const RecoveredTake& take, bool replacesChanges)
{
    // A refused take stays in Recordings and is offered at the next start.
    if (const auto blocker = availability(ProjectOperation::importFile).blocker()) {
        presentRefusal(*blocker);
        return false;
    }
    if (m_project->dirtyState().isDirty() && !replacesChanges) {
        park(PendingProjectAction{PendingProjectAction::RestoreTake{take}});
        return false;
    }
    return true;
}

QCoro::Task<> EditorViewModel::restoreRecoveredTake(RecoveredTake take, bool replacesChanges, std::stop_token stop)
{
    if (!admitRecoveredTake(take, replacesChanges))
        co_return;
    const Currency alive(this);
    const std::shared_ptr<ProjectRecovering> store = m_recovery->store();
    const std::shared_ptr<AudioImporting> importer = m_importer;
    const std::optional<ProjectRevisionToken> token = m_project->currentRevisionToken();
    const QUrl url = m_recovery->recordingURL(take.fileName);
    const QUuid id = beginImport();

    std::optional<AudioDocument> imported;
    std::exception_ptr failure;
    try {
        // Read first: a take that fails here is left as it was and offered again.
        QCoro::Task<AudioDocument> inspecting = importer->inspect(url.toLocalFile(), stop);
        imported = co_await std::move(inspecting);
        throwIfCancelled(stop);
        QCoro::Task<> finishing = store->finishRecoveredTake(take.fileName);
        co_await std::move(finishing);
        throwIfCancelled(stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive())
        co_return;
    if (failure) {
        // A failed take stays in Recordings as well.
        if (!isCancellation(failure) && m_activeImportID == id)
            presentError(failure, QStringLiteral("Aufnahme konnte nicht wiederhergestellt werden"));
        finishImport(id);
        co_return;
    }
    bool stillCurrent = false;
    BELVANE_STEP(alive, into(stillCurrent, stopPreviewBeforeRestore(id, token, stop)));
    if (!stillCurrent)
        co_return;
    // The document a stopped recording of that start would have become.
    AudioDocument document(imported->id(), imported->url(), take.displayName, imported->duration(), imported->sampleRate(),
                           imported->channelCount(), true, imported->createdAt());
    m_recovery->forgetRecoveredTake(take.fileName);
    adoptRecording(std::move(document));
    finishImport(id);
}

} // namespace belvane
