// Exporting the selection: the suggested name, the export task and what the
// project remembers of its outcome, and the bounded waits of quit and close.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/AttemptStep.h"
#include "BelvaneApp/viewmodel/BoundedWait.h"

#include "BelvaneApp/viewmodel/ErrorText.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/ExportError.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>

using namespace std::chrono_literals;

namespace belvane {

namespace {

// Writes the selected range to an audio file and decides whether the project then counts as
// persisted. startExport takes copies of the document, selection, settings and revision token and
// spawns runExport, which passes a good result to completeExport; that records it, clears the
// recovery snapshot and may carry out a waiting project action. m_activeExportID names the export
// that owns the shared state, and the revision token shows whether the project changed meanwhile.
// The other functions ask for a destination, or wait a bounded time for m_isExporting to fall and
// then judge the outcome.
EditorAlert staleExportAlert()
{
    return EditorAlert::make(QStringLiteral("Export nicht mehr aktuell"),
                             QStringLiteral("Die Datei wurde erstellt, aber das Projekt hat sich währenddessen geändert. "
                                            "Der aktuelle Ausschnitt bleibt deshalb als nicht exportiert markiert."));
}

} // namespace

QString EditorViewModel::suggestedExportName() const
{
    // A display name taken from a file must not point the panel into another folder.
    QString name = m_document ? m_document->displayName() : QStringLiteral("Klingelton");
    // For example, "Intro 1/2: Live" becomes "Intro 1-2- Live".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name;
}

bool EditorViewModel::startExport(QUrl url, ExportFileType fileType)
{
    // A blocked export tells the user why. The missing document, selection or token tested further
    // down gives false without a message.
    if (const auto blocker = availability(ProjectOperation::exportAudio).blocker()) {
        presentRefusal(*blocker);
        return false;
    }
    const std::optional<ProjectRevisionToken> token = currentRevisionToken();
    if (!m_document || !m_selection || !token)
        return false;
    const QUuid id = QUuid::createUuid();
    // Set before the spawn, because runExport goes on after its wait only while this id is stored.
    m_activeExportID = id;
    assign(m_isExporting, true, &EditorViewModel::isExportingChanged);
    setShowsPendingProjectExportPanel(false);
    // The chosen file type goes into a copy. The member takes it over in completeExport, so a
    // failed or cancelled export leaves the setting untouched.
    ExportConfiguration configuration = m_exportConfiguration;
    configuration.fileType = fileType;
    // The values are captured now, so edits made during the export do not alter what is written.
    // That includes the continuation flag, which must therefore be set before this call.
    m_exportTask = spawn([self = QPointer<EditorViewModel>(this), document = *m_document, url = std::move(url),
                          selection = *m_selection, configuration, id, token = *token,
                          continues = m_continuesPendingActionAfterExport](std::stop_token stop) {
        return runExport(self, document, url, selection, configuration, id, token, continues, std::move(stop));
    });
    return true;
}

QCoro::Task<> EditorViewModel::runExport(QPointer<EditorViewModel> self, AudioDocument document, QUrl destination,
                                         TimeSelection selection, ExportConfiguration configuration, QUuid id,
                                         ProjectRevisionToken token, bool continues, std::stop_token stop)
{
    const Currency alive(self);
    // Whatever ends after the wait ends only the export that still owns the state.
    const Currency current = Currency(self).whileStored(&EditorViewModel::m_activeExportID, id);
    if (!alive())
        co_return;
    const std::shared_ptr<AudioExporting> exporter = self->m_exporter;
    std::optional<ExportVerification> verification;
    std::exception_ptr failure;
    try {
        QCoro::Task<ExportVerification> exporting
            = exporter->exportAudio(document.url(), std::move(destination), std::move(selection), configuration, stop);
        verification = co_await std::move(exporting);
        // A stop can arrive while the exporter is returning normally. Throwing here sends that
        // case down the cancellation path instead of recording the export.
        throwIfCancelled(stop);
        // The limit itself is allowed; only a longer result fails, although the exporter has
        // already returned.
        if (verification->duration > ExportVerification::longestDuration)
            throw ExportError(ExportError::Kind::selectionTooLong);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (failure) {
        self->finishExport(id);
        self->endPendingContinuation(continues);
        // A cancelled export ends without a message, but the state is released and the waiting
        // action dropped just as for an error.
        if (!isCancellation(failure))
            self->presentError(failure, QStringLiteral("Export fehlgeschlagen"));
        co_return;
    }
    // An edit during the export means the file shows an older state. It is not recorded as the
    // last export, and the project is not marked persisted.
    if (self->currentRevisionToken() != token) {
        self->finishExport(id);
        self->endPendingContinuation(continues);
        self->setAlert(staleExportAlert());
        co_return;
    }
    QCoro::Task<> completing = completeExport(self, *verification, configuration, id, token, continues, stop);
    co_await std::move(completing);
}

QCoro::Task<> EditorViewModel::completeExport(QPointer<EditorViewModel> self, ExportVerification verification,
                                              ExportConfiguration configuration, QUuid id, ProjectRevisionToken token,
                                              bool continues, std::stop_token stop)
{
    const Currency current = Currency(self).whileStored(&EditorViewModel::m_activeExportID, id);
    // Adopting the exported file type is no edit: no undo entry, no revision.
    self->assign(self->m_exportConfiguration, configuration, &EditorViewModel::exportConfigurationChanged);
    self->assign(self->m_lastExport, verification, &EditorViewModel::lastExportChanged);
    self->assign(self->m_lastExportIsStale, false, &EditorViewModel::lastExportIsStaleChanged);
    // Kept with the result so that exportForLifecycle can compare it with the revision it saw
    // before starting.
    self->m_lastExportRevision = token;
    // The store runs its work in order, so a save already under way lands
    // before this clear.
    if (self->m_recoverySaveTask)
        self->m_recoverySaveTask->cancel();
    self->m_recoverySaveTask.reset();
    const std::shared_ptr<ProjectRecovering> recovery = self->m_recovery;
    std::exception_ptr failure;
    QCoro::Task<> clearing = attempt(recovery->clear(), failure);
    co_await std::move(clearing);
    if (!current())
        co_return;
    // The snapshot is gone either way, so a project that stays changed needs a new one.
    const bool changed = self->currentRevisionToken() != token;
    if (failure || changed) {
        self->finishExport(id);
        self->endPendingContinuation(continues);
        if (self->m_dirtyState.isDirty())
            self->scheduleRecoverySave();
        // If the clear failed and the project changed as well, only the stale alert is shown.
        if (changed)
            self->setAlert(staleExportAlert());
        else if (!isCancellation(failure))
            self->setAlert(EditorAlert::make(
                QStringLiteral("Export gespeichert, Projektstatus nicht bereinigt"),
                QStringLiteral("Die Audiodatei wurde erstellt, aber die automatische Wiederherstellung konnte nicht "
                               "entfernt werden: ")
                    + errorDescription(failure)));
        co_return;
    }
    // Reached only when the snapshot is cleared and the revision still matches. It has to come
    // before the test below, which requires a project that is not dirty.
    self->mutateDirty([](DirtyState& state) { state.markPersisted(); });
    self->finishExport(id);
    // The file is written and recorded; a stop that came meanwhile only drops the waiting action.
    const bool runsAction = continues && !stop.stop_requested() && self->m_pendingProjectAction
        && self->currentRevisionToken() == token && !self->m_dirtyState.isDirty();
    if (!runsAction) {
        // Without a stop, the pending action itself is kept and only the continuation flag falls.
        if (continues && stop.stop_requested())
            self->clearPendingProjectAction();
        self->m_continuesPendingActionAfterExport = false;
        co_return;
    }
    QCoro::Task<> performing = self->performPendingProjectAction(false, stop);
    co_await std::move(performing);
}

void EditorViewModel::finishExport(const QUuid& id)
{
    // An export that no longer owns the state must not reset the flag or the task of a newer one.
    if (m_activeExportID != id)
        return;
    // From here on a Currency tied to this id no longer holds, so the callers do their checks
    // before calling and not after.
    m_activeExportID.reset();
    m_exportTask.reset();
    assign(m_isExporting, false, &EditorViewModel::isExportingChanged);
}

void EditorViewModel::endPendingContinuation(bool continues)
{
    // When the export was meant to lead on to a waiting action, that action is dropped with it. An
    // ordinary export leaves the action alone.
    if (continues) {
        clearPendingProjectAction();
        return;
    }
    m_continuesPendingActionAfterExport = false;
}

bool EditorViewModel::exportPendingProjectThenContinue(QUrl url, ExportFileType fileType)
{
    if (!m_pendingProjectAction)
        return false;
    // startExport copies this flag into its task, so it has to be set first and taken back if the
    // start is refused. The pending action survives a refusal.
    m_continuesPendingActionAfterExport = true;
    setShowsPendingProjectExportPanel(false);
    if (startExport(std::move(url), fileType))
        return true;
    m_continuesPendingActionAfterExport = false;
    return false;
}

void EditorViewModel::setExportDestinationChooser(std::shared_ptr<ExportDestinationChooser> chooser)
{
    m_destinationChooser = std::move(chooser);
}

QCoro::Task<bool> EditorViewModel::chooseDestinationAndExport(ExportFileType fileType)
{
    const Currency current(this);
    const std::shared_ptr<ExportDestinationChooser> chooser = m_destinationChooser;
    if (!chooser)
        co_return false;
    QCoro::Task<std::optional<QUrl>> choosing = chooser->chooseExportDestination(suggestedExportName(), fileType);
    const std::optional<QUrl> destination = co_await std::move(choosing);
    // A dismissed panel is not an error: nothing starts and no message appears.
    if (!current() || !destination)
        co_return false;
    co_return startExport(*destination, fileType);
}

QCoro::Task<bool> EditorViewModel::chooseDestinationForPendingAction(ExportFileType fileType)
{
    const Currency current(this);
    const std::shared_ptr<ExportDestinationChooser> chooser = m_destinationChooser;
    if (!chooser) {
        clearPendingProjectAction();
        co_return false;
    }
    QCoro::Task<std::optional<QUrl>> choosing = chooser->chooseExportDestination(suggestedExportName(), fileType);
    const std::optional<QUrl> destination = co_await std::move(choosing);
    if (!current())
        co_return false;
    // Dismissing the panel here also gives up the waiting action, unlike in
    // chooseDestinationAndExport.
    if (!destination) {
        clearPendingProjectAction();
        co_return false;
    }
    co_return exportPendingProjectThenContinue(*destination, fileType);
}

QCoro::Task<std::optional<QUrl>> EditorViewModel::chooseExportDestination(ExportFileType fileType, QString suggestedName)
{
    const std::shared_ptr<ExportDestinationChooser> chooser = m_destinationChooser;
    if (!chooser)
        co_return std::nullopt;
    QCoro::Task<std::optional<QUrl>> choosing = chooser->chooseExportDestination(std::move(suggestedName), fileType);
    const std::optional<QUrl> destination = co_await std::move(choosing);
    // No member is used after the wait, so no Currency is needed.
    co_return destination;
}

void EditorViewModel::cancelExport()
{
    // This only asks for a stop. m_isExporting stays true until runExport has wound down and
    // called finishExport.
    if (m_exportTask)
        m_exportTask->cancel();
}

QCoro::Task<bool> EditorViewModel::waitForExportToFinish()
{
    QCoro::Task<BoundedWaitOutcome> waiting =
        waitWhileBusy(m_environment.scheduler, Currency(this), [this] { return m_isExporting; });
    const BoundedWaitOutcome outcome = co_await std::move(waiting);
    // Only a timeout raises the alert; an outcome that is neither settled nor timed out returns
    // false silently. True means that the export is over, not that it succeeded.
    if (outcome == BoundedWaitOutcome::timedOut)
        setAlert(EditorAlert::make(QStringLiteral("Export wird noch beendet"),
                                   QStringLiteral("Der Export hat das Beenden nicht rechtzeitig bestätigt. Das "
                                                  "Fenster bleibt geöffnet, damit kein Projektzustand verloren geht.")));
    co_return outcome == BoundedWaitOutcome::settled;
}

QCoro::Task<bool> EditorViewModel::awaitRunningExport()
{
    const Currency current(this);
    if (m_isExporting) {
        QCoro::Task<bool> waiting = waitForExportToFinish();
        const bool finished = co_await std::move(waiting);
        // The flag is read again because another export may have started before this coroutine
        // resumed.
        if (!current() || !finished || m_isExporting)
            co_return false;
    }
    co_return isLastExportCurrent() && !m_dirtyState.isDirty();
}

QCoro::Task<bool> EditorViewModel::exportForLifecycle(QUrl url, ExportFileType fileType)
{
    const Currency current(this);
    const std::optional<ProjectRevisionToken> tokenBefore = currentRevisionToken();
    if (!startExport(std::move(url), fileType))
        co_return false;
    QCoro::Task<bool> waiting = waitForExportToFinish();
    const bool finished = co_await std::move(waiting);
    if (!current())
        co_return false;
    if (!finished) {
        if (m_isExporting)
            cancelExport();
        co_return false;
    }
    if (m_isExporting)
        co_return false;
    // The end of the wait says nothing about success, so the recorded result is examined. If the
    // project was edited while the file was being written, runExport leaves before recording that
    // revision.
    co_return m_lastExportRevision == tokenBefore && isLastExportCurrent() && !m_dirtyState.isDirty();
}

QCoro::Task<bool> EditorViewModel::cancelExportAndWait()
{
    // With nothing running there is nothing to wait for, which counts as success.
    if (!m_isExporting)
        co_return true;
    cancelExport();
    QCoro::Task<bool> waiting = waitForExportToFinish();
    co_return co_await std::move(waiting);
}

void EditorViewModel::revealLastExportInFileManager()
{
    if (!m_lastExport || !m_environment.fileRevealer)
        return;
    // Copied so that a late callback names the file that was asked for, even if another export has
    // replaced m_lastExport by then.
    const QUrl file = m_lastExport->url;
    m_environment.fileRevealer->reveal(file, [self = QPointer<EditorViewModel>(this), file] {
        // Without a file manager the user at least learns where the file went.
        if (self)
            self->setAlert(unrevealedAlert(file));
    });
}

EditorAlert EditorViewModel::unrevealedAlert(const QUrl& file)
{
    // absolutePath drops the file name: /tmp/a/ton.wav gives /tmp/a.
    const QString folder = QDir::toNativeSeparators(QFileInfo(file.toLocalFile()).absolutePath());
    return EditorAlert::make(QStringLiteral("Ordner konnte nicht geöffnet werden"),
                             QStringLiteral("Kein Dateimanager hat geantwortet. Die Datei liegt im Ordner „%1“.").arg(folder));
}

} // namespace belvane
