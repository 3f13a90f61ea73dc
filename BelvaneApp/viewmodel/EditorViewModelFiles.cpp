// Opening and replacing files, adopting a recording and discarding the project.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/AttemptStep.h"

#include "BelvaneApp/viewmodel/ErrorText.h"
#include "BelvaneCore/domain/SupportedAudioFormat.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <QFileInfo>

namespace belvane {

namespace {

QString openFailedTitle()
{
    return QStringLiteral("Datei kann nicht geöffnet werden");
}

EditorAlert openAbortedAlert()
{
    return EditorAlert::make(QStringLiteral("Öffnen abgebrochen"),
                             QStringLiteral("Das aktuelle Projekt wurde während des Öffnens geändert. Die gewählte Datei "
                                            "wurde nicht übernommen."));
}

} // namespace

EditorAlert EditorViewModel::unsupportedFormatAlert()
{
    return EditorAlert::make(QStringLiteral("Dateiformat nicht unterstützt"),
                             QStringLiteral("Verwende eine MP3-, M4A-, WAV-, AIFF- oder CAF-Datei."));
}

void EditorViewModel::openFile(QUrl url)
{
    // A dropped relative path must not depend on the program's working folder.
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
        url = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteFilePath());
    if (!admitFile(url, false))
        return;
    // Not kept: nobody cancels an open the user asked for.
    spawn([self = QPointer<EditorViewModel>(this), url, id = beginImport()](std::stop_token stop) {
        return runStep(self, &EditorViewModel::importFile, url, id, std::move(stop));
    });
}

bool EditorViewModel::admitFile(const QUrl& url, bool replacesChanges)
{
    if (const auto blocker = availability(ProjectOperation::importFile).blocker()) {
        presentRefusal(*blocker);
        return false;
    }
    // A remote address would be fetched by the decoder: only files on this computer.
    if (!url.isLocalFile() || url.toLocalFile().isEmpty() || !supportedAudioFormat::supports(url)) {
        setAlert(unsupportedFormatAlert());
        return false;
    }
    if (!m_dirtyState.isDirty() || replacesChanges)
        return true;
    assignAlways(m_pendingProjectAction, PendingProjectAction{PendingProjectAction::ReplaceFile{url}},
                 &EditorViewModel::pendingProjectActionChanged);
    setShowsPendingProjectDialog(true);
    return false;
}

QUuid EditorViewModel::beginImport()
{
    const QUuid id = QUuid::createUuid();
    m_activeImportID = id;
    assign(m_isImporting, true, &EditorViewModel::isImportingChanged);
    return id;
}

QCoro::Task<bool> EditorViewModel::importFile(QUrl url, QUuid importID, std::stop_token stop)
{
    const std::shared_ptr<AudioImporting> importer = m_importer;
    const std::shared_ptr<ProjectRecovering> recovery = m_recovery;
    const std::optional<ProjectRevisionToken> tokenBefore = currentRevisionToken();
    // A failure still ends the import after a newer one took over; only the
    // current import writes the project.
    const Currency alive(this);
    const Currency current = Currency(this).whileStored(&EditorViewModel::m_activeImportID, importID);

    QCoro::Task<> stopping = stopPreview();
    co_await std::move(stopping);
    if (!current())
        co_return false;
    cancelAnalysis();

    std::optional<AudioDocument> document;
    std::optional<TimeSelection> selection;
    std::exception_ptr failure;
    try {
        QCoro::Task<AudioDocument> inspecting = importer->inspect(url, stop);
        document = co_await std::move(inspecting);
        selection = TimeSelection::initial(document->duration());
        throwIfCancelled(stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive())
        co_return false;
    if (failure) {
        if (!isCancellation(failure) && current())
            presentError(failure, openFailedTitle());
        finishImport(importID);
        co_return false;
    }
    // Abandoned (the quit review) or superseded: the result is dropped.
    if (!current())
        co_return false;
    if (currentRevisionToken() != tokenBefore) {
        setAlert(openAbortedAlert());
        finishImport(importID);
        co_return false;
    }

    if (m_recoverySaveTask)
        m_recoverySaveTask->cancel();
    m_recoverySaveTask.reset();
    try {
        QCoro::Task<> clearing = recovery->clear();
        co_await std::move(clearing);
        throwIfCancelled(stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive())
        co_return false;
    // The still-current project lost its snapshot whatever happens below.
    const bool stays = failure || !current() || currentRevisionToken() != tokenBefore;
    if (stays && m_dirtyState.isDirty())
        scheduleRecoverySave();
    if (!current())
        co_return false;
    if (failure) {
        presentError(failure, QStringLiteral("Projektwechsel konnte nicht vorbereitet werden"));
        finishImport(importID);
        co_return false;
    }
    if (currentRevisionToken() != tokenBefore) {
        setAlert(openAbortedAlert());
        finishImport(importID);
        co_return false;
    }

    resetProject(*document, *selection);
    startAnalysis();
    mutateDirty([](DirtyState& state) { state.reset(); });
    finishImport(importID);
    co_return true;
}

void EditorViewModel::finishImport(const QUuid& id)
{
    if (m_activeImportID != id)
        return;
    m_activeImportID.reset();
    assign(m_isImporting, false, &EditorViewModel::isImportingChanged);
}

void EditorViewModel::abandonImport()
{
    m_activeImportID.reset();
    assign(m_isImporting, false, &EditorViewModel::isImportingChanged);
}

void EditorViewModel::resetProject(AudioDocument document, TimeSelection selection)
{
    // The undo history belongs to the document it was made on.
    if (m_undoStack)
        m_undoStack->clear();
    assign(m_document, std::move(document), &EditorViewModel::documentChanged);
    assign(m_selection, std::move(selection), &EditorViewModel::selectionChanged);
    assign(m_playhead, 0.0, &EditorViewModel::playheadChanged);
    setEnvelope(WaveformEnvelope::empty());
    assign(m_analysisErrorMessage, std::nullopt, &EditorViewModel::analysisErrorMessageChanged);
    setLiveSamples({});
    assign(m_lastExport, std::nullopt, &EditorViewModel::lastExportChanged);
    assign(m_lastExportIsStale, false, &EditorViewModel::lastExportIsStaleChanged);
}

void EditorViewModel::adoptRecording(AudioDocument document)
{
    std::optional<TimeSelection> selection;
    try {
        selection = TimeSelection::initial(document.duration());
    } catch (...) {
        presentError(std::current_exception(), QStringLiteral("Aufnahme ist zu kurz"));
        return;
    }
    resetProject(std::move(document), *selection);
    mutateDirty([](DirtyState& state) { state.markChanged(); });
    startAnalysis();
    scheduleRecoverySave();
}

void EditorViewModel::requestClearProject()
{
    if (const auto blocker = availability(ProjectOperation::clearProject).blocker()) {
        presentRefusal(*blocker);
        return;
    }
    if (!m_dirtyState.isDirty()) {
        spawn([self = QPointer<EditorViewModel>(this)](std::stop_token) {
            return runStep(self, &EditorViewModel::discardProject);
        });
        return;
    }
    assignAlways(m_pendingProjectAction, PendingProjectAction{PendingProjectAction::ClearProject{}},
                 &EditorViewModel::pendingProjectActionChanged);
    setShowsPendingProjectDialog(true);
}

QCoro::Task<bool> EditorViewModel::discardProject()
{
    const Currency current(this);
    const std::shared_ptr<ProjectRecovering> recovery = m_recovery;
    cancelAnalysis();
    abandonImport();
    QCoro::Task<> stopping = stopPreview();
    co_await std::move(stopping);
    if (!current())
        co_return false;
    if (m_recoverySaveTask)
        m_recoverySaveTask->cancel();
    m_recoverySaveTask.reset();

    std::exception_ptr failure;
    QCoro::Task<> clearing = attempt(recovery->clear(), failure);
    co_await std::move(clearing);
    if (!current())
        co_return false;
    if (failure) {
        if (m_dirtyState.isDirty())
            scheduleRecoverySave();
        presentError(failure, QStringLiteral("Projekt konnte nicht verworfen werden"));
        co_return false;
    }
    emptyProject();
    co_return true;
}

void EditorViewModel::emptyProject()
{
    assign(m_document, std::nullopt, &EditorViewModel::documentChanged);
    assign(m_selection, std::nullopt, &EditorViewModel::selectionChanged);
    setEnvelope(WaveformEnvelope::empty());
    assign(m_analysisProgress, 0.0, &EditorViewModel::analysisProgressChanged);
    assign(m_isUsingCachedWaveform, false, &EditorViewModel::isUsingCachedWaveformChanged);
    assign(m_analysisErrorMessage, std::nullopt, &EditorViewModel::analysisErrorMessageChanged);
    setLiveSamples({});
    mutateDirty([](DirtyState& state) { state.reset(); });
    assign(m_lastExport, std::nullopt, &EditorViewModel::lastExportChanged);
    assign(m_lastExportIsStale, false, &EditorViewModel::lastExportIsStaleChanged);
    m_lastExportRevision.reset();
    // An undo now would make the empty project count as unsaved.
    if (m_undoStack)
        m_undoStack->clear();
}

} // namespace belvane
