// Quitting and closing the window: whether a review is needed, closing the
// project, preparing the export that comes first, and the bounded wait for a
// recording to end.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/BoundedWait.h"

namespace belvane {

bool EditorViewModel::hasUnsavedWork() const
{
    return m_dirtyState.isDirty() || isRecordingActive() || m_isExporting;
}

bool EditorViewModel::needsQuitReview() const
{
    return hasUnsavedWork() || m_isImporting || m_isAnalyzing || m_pendingProjectAction.has_value();
}

bool EditorViewModel::needsCloseReview() const
{
    return m_document || isRecordingActive() || m_isExporting || m_isImporting || m_isAnalyzing || m_isPlaying
        || m_isPlaybackPaused || m_pendingProjectAction.has_value();
}

QCoro::Task<bool> EditorViewModel::closeProjectForLifecycle()
{
    const Currency current(this);
    clearPendingProjectAction();
    if (isRecordingActive() || m_recordingTask || m_recordingStopTask) {
        // Not awaited: the wait below watches the state the cancel changes.
        spawn([self = QPointer<EditorViewModel>(this)](std::stop_token) {
            return runStep(self, &EditorViewModel::cancelRecording);
        });
        QCoro::Task<bool> settling = waitForRecordingToSettle();
        const bool settled = co_await std::move(settling);
        if (!current() || !settled)
            co_return false;
    }
    if (m_isExporting) {
        QCoro::Task<bool> cancelling = cancelExportAndWait();
        const bool ended = co_await std::move(cancelling);
        if (!current() || !ended)
            co_return false;
    }
    QCoro::Task<bool> discarding = discardProject();
    co_return co_await std::move(discarding);
}

QCoro::Task<bool> EditorViewModel::prepareLifecycleExport()
{
    const Currency current(this);
    const std::optional<QUuid> idBefore = m_document ? std::optional<QUuid>(m_document->id()) : std::nullopt;
    const bool hadRecordingWork = hasActiveRecordingWork();
    if (isRecordingActive() || m_recordingTask || m_recordingStopTask) {
        // Decided now: material that is being recorded is kept, a start that
        // is still asking or preparing is given up.
        const bool keepsMaterial = m_recordingState.is<RecordingState::Recording>() || m_recordingStopTask;
        const auto ending = keepsMaterial ? &EditorViewModel::stopRecording : &EditorViewModel::cancelRecording;
        spawn([self = QPointer<EditorViewModel>(this), ending](std::stop_token) { return runStep(self, ending); });
        QCoro::Task<bool> settling = waitForRecordingToSettle();
        const bool settled = co_await std::move(settling);
        if (!current() || !settled)
            co_return false;
    }
    const std::optional<QUuid> idAfter = m_document ? std::optional<QUuid>(m_document->id()) : std::nullopt;
    if (hadRecordingWork && idAfter == idBefore) {
        setAlert(EditorAlert::make(QStringLiteral("Aufnahme konnte nicht verwendet werden"),
                                   QStringLiteral("Die neue Aufnahme wurde nicht erfolgreich übernommen. Das Fenster "
                                                  "bleibt geöffnet, damit nichts verloren geht.")));
        co_return false;
    }
    abandonImport();
    cancelAnalysis();
    assign(m_analysisErrorMessage, std::nullopt, &EditorViewModel::analysisErrorMessageChanged);
    QCoro::Task<> stopping = stopPreview();
    co_await std::move(stopping);
    if (!current())
        co_return false;
    if (!m_document || !m_selection) {
        setAlert(EditorAlert::make(QStringLiteral("Nichts zu exportieren"),
                                   QStringLiteral("Die Aufnahme wurde noch nicht gestartet oder enthält kein "
                                                  "verwendbares Audio.")));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> EditorViewModel::endWorkForQuit()
{
    clearPendingProjectAction();
    abandonImport();
    cancelAnalysis();
    assign(m_analysisErrorMessage, std::nullopt, &EditorViewModel::analysisErrorMessageChanged);
    QCoro::Task<> stopping = stopPreview();
    co_await std::move(stopping);
}

QCoro::Task<bool> EditorViewModel::waitForRecordingToSettle()
{
    QCoro::Task<BoundedWaitOutcome> waiting =
        waitWhileBusy(m_environment.scheduler, Currency(this), [this] { return hasActiveRecordingWork(); });
    const BoundedWaitOutcome outcome = co_await std::move(waiting);
    if (outcome == BoundedWaitOutcome::timedOut)
        setAlert(EditorAlert::make(QStringLiteral("Aufnahme wird noch beendet"),
                                   QStringLiteral("Die Audioquelle hat das Beenden nicht rechtzeitig bestätigt. Das "
                                                  "Fenster bleibt geöffnet, damit kein Material verloren geht.")));
    co_return outcome == BoundedWaitOutcome::settled;
}

} // namespace belvane
