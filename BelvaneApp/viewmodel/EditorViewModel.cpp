#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/ErrorText.h"
#include "BelvaneApp/viewmodel/FileBookmark.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <QCoreApplication>
#include <QThread>

namespace belvane {

EditorViewModel::EditorViewModel(std::shared_ptr<AudioImporting> importer, std::shared_ptr<WaveformAnalyzing> waveformAnalyzer,
                                 std::shared_ptr<AudioDeviceProviding> deviceProvider,
                                 std::shared_ptr<PermissionProviding> permissions,
                                 std::shared_ptr<AudioCaptureSessionCreating> captureFactory,
                                 std::shared_ptr<AudioPreviewing> previewPlayer, std::shared_ptr<AudioExporting> exporter,
                                 std::shared_ptr<ProjectRecovering> recovery, QUrl recordingsDirectory,
                                 EditorEnvironment environment)
    : m_importer(std::move(importer))
    , m_waveformAnalyzer(std::move(waveformAnalyzer))
    , m_deviceProvider(std::move(deviceProvider))
    , m_permissions(std::move(permissions))
    , m_captureFactory(std::move(captureFactory))
    , m_previewPlayer(std::move(previewPlayer))
    , m_exporter(std::move(exporter))
    , m_recovery(std::move(recovery))
    , m_recordingsDirectory(std::move(recordingsDirectory))
    , m_environment(std::move(environment))
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!m_environment.scheduler)
        m_environment.scheduler = makePreciseScheduler();
    if (!m_environment.makeBookmark)
        m_environment.makeBookmark = makeFileBookmark;
    if (!m_environment.fileRevealer)
        m_environment.fileRevealer = makeDesktopFileRevealer();
    m_announcedCanEditSelection = canEditSelection();
    m_announcedCanPreview = canPreview();
    m_announcedRecordingInTransition = isRecordingInTransition();
    for (const ProjectOperation operation : allCases<ProjectOperation>())
        m_announcedAvailability.insert_or_assign(operation, availability(operation));
}

EditorViewModel::~EditorViewModel()
{
    // Suspended tasks wake later through the event loop, find the view model
    // gone and end; nothing here waits for them.
    for (const auto* task : {&m_analysisTask, &m_deviceTask, &m_progressTask, &m_playbackEndTask, &m_seekTask,
                             &m_recoverySaveTask, &m_recordingTask, &m_recordingStopTask, &m_exportTask}) {
        if (*task)
            (*task)->cancel();
    }
}

void EditorViewModel::setAlert(std::optional<EditorAlert> alert)
{
    assign(m_alert, std::move(alert), &EditorViewModel::alertChanged);
}

void EditorViewModel::setShowsRecoveryPrompt(bool shows)
{
    assign(m_showsRecoveryPrompt, shows, &EditorViewModel::showsRecoveryPromptChanged);
}

void EditorViewModel::setShowsPendingProjectDialog(bool shows)
{
    assign(m_showsPendingProjectDialog, shows, &EditorViewModel::showsPendingProjectDialogChanged);
}

void EditorViewModel::setShowsPendingProjectExportPanel(bool shows)
{
    assign(m_showsPendingProjectExportPanel, shows, &EditorViewModel::showsPendingProjectExportPanelChanged);
}

void EditorViewModel::setZoom(double zoom)
{
    assign(m_zoom, zoom, &EditorViewModel::zoomChanged);
}

void EditorViewModel::setActiveBoundary(SelectionBoundary boundary)
{
    assign(m_activeBoundary, boundary, &EditorViewModel::activeBoundaryChanged);
}

void EditorViewModel::setContentAuthorized(bool authorized)
{
    assign(m_isContentAuthorized, authorized, &EditorViewModel::isContentAuthorizedChanged);
}

void EditorViewModel::setUndoStack(QUndoStack* stack)
{
    m_undoStack = stack;
}

std::optional<ProjectRevisionToken> EditorViewModel::currentRevisionToken() const
{
    if (!m_document)
        return std::nullopt;
    return ProjectRevisionToken(m_document->id(), m_dirtyState.currentRevision);
}

bool EditorViewModel::isLastExportCurrent() const
{
    return m_lastExport.has_value() && m_lastExportRevision == currentRevisionToken();
}

bool EditorViewModel::hasActiveRecordingWork() const
{
    return isRecordingActive() || m_recordingTask || m_recordingStopTask || m_activeCapture;
}

void EditorViewModel::presentError(std::exception_ptr error, const QString& title)
{
    if (isCancellation(error))
        return;
    setAlert(EditorAlert::make(title, errorDescription(error)));
}

QString EditorViewModel::undoActionText(const std::optional<QString>& name)
{
    return name.value_or(QString());
}

void EditorViewModel::setEnvelope(WaveformEnvelope envelope)
{
    assign(m_envelope, std::move(envelope), &EditorViewModel::envelopeChanged);
    advanceWaveformRevision();
}

void EditorViewModel::setLiveSamples(WaveformSamples samples)
{
    assign(m_liveSamples, std::move(samples), &EditorViewModel::liveSamplesChanged);
    advanceWaveformRevision();
}

void EditorViewModel::advanceWaveformRevision()
{
    // Unsigned arithmetic wraps from the largest value to 0 by definition.
    ++m_waveformRevision;
    emit waveformRevisionChanged(m_waveformRevision);
}

void EditorViewModel::applyDirtyState(DirtyState state)
{
    const std::int64_t revisionBefore = m_dirtyState.currentRevision;
    assign(m_dirtyState, state, &EditorViewModel::dirtyStateChanged);
    if (m_dirtyState.currentRevision == revisionBefore)
        return;
    if (m_lastExport)
        assign(m_lastExportIsStale, true, &EditorViewModel::lastExportIsStaleChanged);
    assign(m_lastExport, std::nullopt, &EditorViewModel::lastExportChanged);
    m_lastExportRevision.reset();
}

void EditorViewModel::refreshDerived()
{
    const bool edit = canEditSelection();
    if (edit != m_announcedCanEditSelection) {
        m_announcedCanEditSelection = edit;
        emit canEditSelectionChanged(edit);
    }
    const bool preview = canPreview();
    if (preview != m_announcedCanPreview) {
        m_announcedCanPreview = preview;
        emit canPreviewChanged(preview);
    }
    const bool transition = isRecordingInTransition();
    if (transition != m_announcedRecordingInTransition) {
        m_announcedRecordingInTransition = transition;
        emit isRecordingInTransitionChanged(transition);
    }
    for (const ProjectOperation operation : allCases<ProjectOperation>()) {
        const ProjectOperationAvailability now = availability(operation);
        auto announced = m_announcedAvailability.find(operation);
        if (announced == m_announcedAvailability.end() || announced->second == now)
            continue;
        announced->second = now;
        emit availabilityChanged(operation, now);
    }
}

} // namespace belvane
