// Opening a file, adopting a recording and discarding the project.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/AttemptStep.h"
#include "BelvaneApp/viewmodel/GuardedStep.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/SupportedAudioFormat.h"

#include <QFileInfo>

namespace belvane {

namespace {

QString openFailedTitle()
{
    return QStringLiteral("Datei kann nicht geöffnet werden");
}

// importFile compares the revision token twice, and both mismatches end in this alert, so the user
// reads the same text whichever check caught the change.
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

// admitFile gets false here, so a project with unsaved changes parks the file instead of opening
// it. The capture list runs beginImport while the lambda is built, so the import counts as running
// before the task takes its first step.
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

// True means the import may start now. The format is checked before anything is parked, so a file
// that cannot be opened never reaches the unsaved-changes dialog. A parked file comes back with
// replacesChanges set and passes the first two checks again, because the state may have changed
// meanwhile.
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
    // A clean project passes with either flag. A dirty one passes only with replacesChanges;
    // otherwise the file is parked and false means "not yet".
    if (!m_project->dirtyState().isDirty() || replacesChanges)
        return true;
    park(PendingProjectAction{PendingProjectAction::ReplaceFile{url}});
    return false;
}

// Overwriting the stored id is what supersedes an earlier import: its task keeps running, but its
// id no longer matches.
QUuid EditorViewModel::beginImport()
{
    const QUuid id = QUuid::createUuid();
    m_activeImportID = id;
    assign(m_isImporting, true, &EditorViewModel::isImportingChanged);
    return id;
}

// Inspects the file first, then clears the recovery store, and only then touches the document.
// True is returned only after the project was replaced; every earlier exit leaves the old document
// in place.
QCoro::Task<bool> EditorViewModel::importFile(QUrl url, QUuid importID, std::stop_token stop)
{
    // The local shared pointers keep both services alive across the awaits, even if the view model
    // is destroyed meanwhile.
    const std::shared_ptr<AudioImporting> importer = m_importer;
    const std::shared_ptr<ProjectRecovering> store = m_recovery->store();
    ProjectModel& project = *m_project;
    // Taken before the first await, so an edit made during any later suspension shows as a
    // different token.
    const std::optional<ProjectRevisionToken> tokenBefore = project.currentRevisionToken();
    // A failure still ends the import after a newer one took over; only the
    // current import writes the project.
    const Currency alive(this);
    const Currency current = Currency(this).whileStored(&EditorViewModel::m_activeImportID, importID);

    BELVANE_STEP(current, m_preview->stopPreview(), false);
    m_analysis->cancelAnalysis();

    std::optional<AudioDocument> document;
    std::optional<TimeSelection> selection;
    std::exception_ptr failure;
    try {
        QCoro::Task<AudioDocument> inspecting = importer->inspect(url.toLocalFile(), stop);
        document = co_await std::move(inspecting);
        selection = TimeSelection::initial(document->duration());
        throwIfCancelled(stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive())
        co_return false;
    if (failure) {
        // A cancelled or superseded import ends without an alert. finishImport is still called and
        // does nothing if a newer id is stored.
        if (!isCancellation(failure) && current())
            presentError(failure, openFailedTitle());
        finishImport(importID);
        co_return false;
    }
    // Abandoned (the quit review) or superseded: the result is dropped.
    if (!current())
        co_return false;
    if (project.currentRevisionToken() != tokenBefore) {
        setAlert(openAbortedAlert());
        finishImport(importID);
        co_return false;
    }

    // A save still waiting could otherwise write the old project back into the store that is about
    // to be cleared.
    m_recovery->cancelRecoverySave();
    try {
        QCoro::Task<> clearing = store->clear();
        co_await std::move(clearing);
        throwIfCancelled(stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive())
        co_return false;
    // The still-current project lost its snapshot whatever happens below.
    const bool stays = failure || !current() || project.currentRevisionToken() != tokenBefore;
    // This comes before the exits below, so a superseded import also restores the snapshot. A
    // clean project needs none.
    if (stays && project.dirtyState().isDirty())
        m_recovery->scheduleRecoverySave();
    if (!current())
        co_return false;
    if (failure) {
        presentError(failure, QStringLiteral("Projektwechsel konnte nicht vorbereitet werden"));
        finishImport(importID);
        co_return false;
    }
    if (project.currentRevisionToken() != tokenBefore) {
        setAlert(openAbortedAlert());
        finishImport(importID);
        co_return false;
    }

    // No await lies between the last token check and this call, so the project replaced is the one
    // that was checked.
    resetProject(*document, *selection);
    m_analysis->startAnalysis();
    project.mutateDirty([](DirtyState& state) { state.reset(); });
    finishImport(importID);
    co_return true;
}

// If A is running and B starts, A's end finds B's id stored and returns; the importing flag stays
// on until B ends.
void EditorViewModel::finishImport(const QUuid& id)
{
    if (m_activeImportID != id)
        return;
    abandonImport();
}

// Does not stop the task. Without its id, a running importFile is no longer current and drops its
// result.
void EditorViewModel::abandonImport()
{
    m_activeImportID.reset();
    assign(m_isImporting, false, &EditorViewModel::isImportingChanged);
}

// Leaves the dirty state to the callers: importFile resets it, adoptRecording marks it as changed.
void EditorViewModel::resetProject(AudioDocument document, TimeSelection selection)
{
    // The undo history belongs to the document it was made on.
    m_project->clearUndo();
    m_project->setDocument(std::move(document));
    m_project->setSelection(std::move(selection));
    m_preview->setPlayhead(0.0);
    m_analysis->setEnvelope(WaveformEnvelope::empty());
    m_analysis->clearErrorMessage();
    m_recording->setLiveSamples({});
    m_project->forgetLastExport();
}

// The selection is computed before anything is replaced, so a recording too short for one leaves
// the project as it was.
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
    m_project->mutateDirty([](DirtyState& state) { state.markChanged(); });
    m_analysis->startAnalysis();
    m_recovery->scheduleRecoverySave();
}

void EditorViewModel::requestClearProject()
{
    if (const auto blocker = availability(ProjectOperation::clearProject).blocker()) {
        presentRefusal(*blocker);
        return;
    }
    if (!m_project->dirtyState().isDirty()) {
        spawn([self = QPointer<EditorViewModel>(this)](std::stop_token) {
            return runStep(self, &EditorViewModel::discardProject);
        });
        return;
    }
    park(PendingProjectAction{PendingProjectAction::ClearProject{}});
}

// Returns true only once the project is empty. If the store cannot be cleared, the document stays
// and a dirty project gets its snapshot scheduled again.
QCoro::Task<bool> EditorViewModel::discardProject()
{
    const Currency current(this);
    const std::shared_ptr<ProjectRecovering> store = m_recovery->store();
    m_analysis->cancelAnalysis();
    // Done before the first await, so an import that finishes during the waits cannot put its
    // document into the project being discarded.
    abandonImport();
    BELVANE_STEP(current, m_preview->stopPreview(), false);
    m_recovery->cancelRecoverySave();

    std::exception_ptr failure;
    BELVANE_STEP(current, attempt(store->clear(), failure), false);
    if (failure) {
        if (m_project->dirtyState().isDirty())
            m_recovery->scheduleRecoverySave();
        presentError(failure, QStringLiteral("Projekt konnte nicht verworfen werden"));
        co_return false;
    }
    emptyProject();
    co_return true;
}

void EditorViewModel::emptyProject()
{
    m_project->setDocument(std::nullopt);
    m_project->setSelection(std::nullopt);
    m_analysis->reset();
    m_recording->setLiveSamples({});
    m_project->mutateDirty([](DirtyState& state) { state.reset(); });
    m_project->forgetLastExport();
    // An undo now would make the empty project count as unsaved.
    m_project->clearUndo();
}

} // namespace belvane
