/*
 * Runs an export from the user's choice of destination to the recorded result, and can lead on to
 * a project action that was parked until the work was exported. startExport copies everything the
 * export needs and spawns runExport, which writes the file; completeExport then records it, clears
 * the recovery snapshot and marks the project persisted. Two values guard the waits in between:
 * the export id tells whether this export still owns the model's state, the revision token whether
 * the project is still the one that was exported. finishExport gives up that ownership, so it
 * comes after the last check of the id.
 */
#include "BelvaneApp/viewmodel/ExportModel.h"

#include "BelvaneApp/viewmodel/AttemptStep.h"
#include "BelvaneApp/viewmodel/BoundedWait.h"
#include "BelvaneApp/viewmodel/EditorContext.h"
#include "BelvaneApp/viewmodel/ErrorText.h"
#include "BelvaneApp/viewmodel/GuardedStep.h"
#include "BelvaneApp/viewmodel/ProjectModel.h"
#include "BelvaneApp/viewmodel/RecoveryModel.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/ExportError.h"

#include <QDir>
#include <QFileInfo>

namespace belvane {

namespace {

// Shown at both points where the token no longer matches: after the file is written and after the
// recovery snapshot is cleared.
EditorAlert staleExportAlert()
{
    return EditorAlert::make(QStringLiteral("Export nicht mehr aktuell"),
                             QStringLiteral("Die Datei wurde erstellt, aber das Projekt hat sich währenddessen geändert. "
                                            "Der aktuelle Ausschnitt bleibt deshalb als nicht exportiert markiert."));
}

} // namespace

// The project, context and recovery are kept by reference and used after each wait of an export,
// so they have to outlive this model.
ExportModel::ExportModel(ProjectModel& project, EditorContext& context, RecoveryModel& recovery,
                         std::shared_ptr<AudioExporting> exporter, std::shared_ptr<Scheduler> scheduler,
                         std::shared_ptr<FileRevealer> fileRevealer, QObject* parent)
    : ModelPart(parent)
    , m_project(project)
    , m_context(context)
    , m_recovery(recovery)
    , m_exporter(std::move(exporter))
    , m_scheduler(std::move(scheduler))
    , m_fileRevealer(std::move(fileRevealer))
{
}

// Only requests the stop and does not wait for it. The coroutine holds its own reference to the
// exporter and leaves the model alone once its QPointer is empty.
ExportModel::~ExportModel()
{
    if (m_exportTask)
        m_exportTask->cancel();
}

QString ExportModel::suggestedExportName() const
{
    // A display name taken from a file must not point the panel into another folder.
    const std::optional<AudioDocument>& document = m_project.document();
    // Both characters become hyphens, so "Mix 1/2: Live" is offered as "Mix 1-2- Live". Without a
    // document a fixed name is used.
    QString name = document ? document->displayName() : QStringLiteral("Klingelton");
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name;
}

void ExportModel::setShowsPendingProjectExportPanel(bool shows)
{
    assign(m_showsPendingProjectExportPanel, shows, &ExportModel::showsPendingProjectExportPanelChanged);
}

// True means that the export was started, not that it succeeded. Needs a document, a selection and
// a revision token besides the admission by the context.
bool ExportModel::startExport(QUrl url, ExportFileType fileType)
{
    if (!m_context.admits(ProjectOperation::exportAudio))
        return false;
    const std::optional<ProjectRevisionToken> token = m_project.currentRevisionToken();
    if (!m_project.document() || !m_project.selection() || !token)
        return false;
    const QUuid id = QUuid::createUuid();
    // The id marks this export as the owner of the state. It has to be stored before runExport
    // checks it, or the export would end there without a result.
    m_activeExportID = id;
    assign(m_isExporting, true, &ExportModel::isExportingChanged);
    setShowsPendingProjectExportPanel(false);
    // The file type is set on a copy. The project takes it over in completeExport, so a failed or
    // cancelled export leaves its settings as they were.
    ExportConfiguration configuration = m_project.exportConfiguration();
    configuration.fileType = fileType;
    // Document, selection, settings and token are captured by value: edits made during the export
    // do not reach the file, and the token can reveal them afterwards.
    m_exportTask = spawn([self = QPointer<ExportModel>(this), document = *m_project.document(), url = std::move(url),
                          selection = *m_project.selection(), configuration, id, token = *token,
                          continues = m_continuesPendingActionAfterExport](std::stop_token stop) {
        return runExport(self, document, url, selection, configuration, id, token, continues, std::move(stop));
    });
    return true;
}

QCoro::Task<> ExportModel::runExport(QPointer<ExportModel> self, AudioDocument document, QUrl destination,
                                     TimeSelection selection, ExportConfiguration configuration, QUuid id,
                                     ProjectRevisionToken token, bool continues, std::stop_token stop)
{
    const Currency alive(self);
    // Whatever ends after the wait ends only the export that still owns the state.
    const Currency current = Currency(self).whileStored(&ExportModel::m_activeExportID, id);
    if (!alive())
        co_return;
    // A reference of its own keeps the exporter alive through the wait, even if the model is
    // destroyed meanwhile.
    const std::shared_ptr<AudioExporting> exporter = self->m_exporter;
    std::optional<ExportVerification> verification;
    std::exception_ptr failure;
    try {
        QCoro::Task<ExportVerification> exporting = exporter->exportAudio(
            document.url().toLocalFile(), destination.toLocalFile(), std::move(selection), configuration, stop);
        verification = co_await std::move(exporting);
        // An exporter may return normally although a stop was requested; this still counts as
        // cancelled.
        throwIfCancelled(stop);
        // Checked on the finished file: a duration above the limit ends as a failure, one exactly
        // at the limit passes.
        if (verification->duration > ExportVerification::longestDuration)
            throw ExportError(ExportError::Kind::selectionTooLong);
    } catch (...) {
        // Kept for later, because the model may be gone or owned by another export; that is
        // checked before the failure is shown.
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (failure) {
        self->finishExport(id);
        self->endPendingContinuation(continues);
        // A cancelled export ends without an alert, but a parked action that depended on it is
        // dropped all the same.
        if (!isCancellation(failure))
            self->m_context.presentError(failure, QStringLiteral("Export fehlgeschlagen"));
        co_return;
    }
    // The project changed while the file was being written. The file stays, but it is not recorded
    // as the last export and the project is not marked persisted.
    if (self->m_project.currentRevisionToken() != token) {
        self->finishExport(id);
        self->endPendingContinuation(continues);
        self->m_context.setAlert(staleExportAlert());
        co_return;
    }
    QCoro::Task<> completing = completeExport(self, *verification, configuration, id, token, continues, stop);
    co_await std::move(completing);
}

// Expects a live model and a token that still matches, as runExport has just checked both without
// a wait in between.
QCoro::Task<> ExportModel::completeExport(QPointer<ExportModel> self, ExportVerification verification,
                                          ExportConfiguration configuration, QUuid id, ProjectRevisionToken token,
                                          bool continues, std::stop_token stop)
{
    const Currency current = Currency(self).whileStored(&ExportModel::m_activeExportID, id);
    ProjectModel& project = self->m_project;
    // Adopting the exported file type is no edit: no undo entry, no revision.
    project.setExportConfiguration(configuration);
    project.recordExport(verification, token);
    // The store runs its work in order, so a save already under way lands
    // before this clear.
    RecoveryModel& recovery = self->m_recovery;
    // A save still scheduled would otherwise run after the clear and bring back the snapshot of a
    // project that is already exported.
    recovery.cancelRecoverySave();
    const std::shared_ptr<ProjectRecovering> store = recovery.store();
    std::exception_ptr failure;
    // An exception from the clear lands in failure instead of leaving the coroutine, so the export
    // is still ended properly below.
    BELVANE_STEP(current, attempt(store->clear(), failure));
    // The snapshot is gone either way, so a project that stays changed needs a new one.
    const bool changed = project.currentRevisionToken() != token;
    if (failure || changed) {
        self->finishExport(id);
        self->endPendingContinuation(continues);
        // markPersisted has not been reached here, so after a failed clear the unsaved state
        // stands and gets a fresh snapshot.
        if (project.dirtyState().isDirty())
            recovery.scheduleRecoverySave();
        // When the project changed and the clear failed too, the notice about the outdated export
        // takes precedence.
        if (changed)
            self->m_context.setAlert(staleExportAlert());
        else if (!isCancellation(failure))
            self->m_context.setAlert(EditorAlert::make(
                QStringLiteral("Export gespeichert, Projektstatus nicht bereinigt"),
                QStringLiteral("Die Audiodatei wurde erstellt, aber die automatische Wiederherstellung konnte nicht "
                               "entfernt werden: ")
                    + errorDescription(failure)));
        co_return;
    }
    // Reached only with the file recorded, the snapshot cleared and the project unchanged.
    project.mutateDirty([](DirtyState& state) { state.markPersisted(); });
    // Ends the export before the parked action runs, so that action no longer finds one in
    // progress.
    self->finishExport(id);
    // The file is written and recorded; a stop that came meanwhile only drops the waiting action.
    const bool runsAction = continues && !stop.stop_requested() && self->m_context.hasPendingProjectAction()
        && project.currentRevisionToken() == token && !project.dirtyState().isDirty();
    if (!runsAction) {
        // Only a stop drops the parked action here. If a dirty project is what holds it back, it
        // stays parked.
        if (continues && stop.stop_requested())
            self->m_context.clearPendingProjectAction();
        self->m_continuesPendingActionAfterExport = false;
        co_return;
    }
    QCoro::Task<> performing = self->m_context.continuePendingProjectAction(stop);
    co_await std::move(performing);
}

// Does nothing for an export that no longer owns the state, which also makes a second call with
// the same id harmless. After the reset, checks tied to this id no longer hold.
void ExportModel::finishExport(const QUuid& id)
{
    if (m_activeExportID != id)
        return;
    m_activeExportID.reset();
    m_exportTask.reset();
    assign(m_isExporting, false, &ExportModel::isExportingChanged);
}

// An export meant to lead into the parked action drops that action when it fails or is outdated,
// so the action does not run over work that was not exported. Any other export leaves a parked
// action alone.
void ExportModel::endPendingContinuation(bool continues)
{
    if (continues) {
        m_context.clearPendingProjectAction();
        return;
    }
    m_continuesPendingActionAfterExport = false;
}

bool ExportModel::exportPendingProjectThenContinue(QUrl url, ExportFileType fileType)
{
    if (!m_context.hasPendingProjectAction())
        return false;
    // Set before startExport, which copies the flag into the task; set later, it would not reach
    // this export. A refused start takes it back and leaves the action parked.
    m_continuesPendingActionAfterExport = true;
    setShowsPendingProjectExportPanel(false);
    if (startExport(std::move(url), fileType))
        return true;
    m_continuesPendingActionAfterExport = false;
    return false;
}

void ExportModel::setExportDestinationChooser(std::shared_ptr<ExportDestinationChooser> chooser)
{
    m_destinationChooser = std::move(chooser);
}

QCoro::Task<bool> ExportModel::chooseDestinationAndExport(ExportFileType fileType)
{
    const Currency current(this);
    // Held locally because the member can be replaced while the dialog is open.
    const std::shared_ptr<ExportDestinationChooser> chooser = m_destinationChooser;
    if (!chooser)
        co_return false;
    std::optional<QUrl> destination;
    BELVANE_STEP(current, into(destination, chooser->chooseExportDestination(suggestedExportName(), fileType)), false);
    if (!destination)
        co_return false;
    // The project may have changed while the dialog was open; startExport checks and captures it
    // anew.
    co_return startExport(*destination, fileType);
}

// Unlike chooseDestinationAndExport, a missing chooser or a cancelled dialog also drops the parked
// action.
QCoro::Task<bool> ExportModel::chooseDestinationForPendingAction(ExportFileType fileType)
{
    const Currency current(this);
    const std::shared_ptr<ExportDestinationChooser> chooser = m_destinationChooser;
    if (!chooser) {
        m_context.clearPendingProjectAction();
        co_return false;
    }
    std::optional<QUrl> destination;
    BELVANE_STEP(current, into(destination, chooser->chooseExportDestination(suggestedExportName(), fileType)), false);
    if (!destination) {
        m_context.clearPendingProjectAction();
        co_return false;
    }
    co_return exportPendingProjectThenContinue(*destination, fileType);
}

// Only asks and starts nothing. No check of the model is needed after the wait, since no member is
// used there.
QCoro::Task<std::optional<QUrl>> ExportModel::chooseExportDestination(ExportFileType fileType, QString suggestedName)
{
    const std::shared_ptr<ExportDestinationChooser> chooser = m_destinationChooser;
    if (!chooser)
        co_return std::nullopt;
    QCoro::Task<std::optional<QUrl>> choosing = chooser->chooseExportDestination(std::move(suggestedName), fileType);
    const std::optional<QUrl> destination = co_await std::move(choosing);
    co_return destination;
}

// Requests a stop; m_isExporting stays true until the task itself reaches finishExport.
void ExportModel::cancelExport()
{
    if (m_exportTask)
        m_exportTask->cancel();
}

// Waits for m_isExporting to fall. On success finishExport lowers it after the recovery snapshot
// is cleared, so the wait covers that step as well.
QCoro::Task<bool> ExportModel::waitForExportToFinish()
{
    return waitUntilSettled(m_scheduler, Currency(this), [this] { return m_isExporting; }, [this] {
        m_context.setAlert(EditorAlert::make(QStringLiteral("Export wird noch beendet"),
                                             QStringLiteral("Der Export hat das Beenden nicht rechtzeitig bestätigt. Das "
                                                            "Fenster bleibt geöffnet, damit kein Projektzustand verloren "
                                                            "geht.")));
    });
}

QCoro::Task<bool> ExportModel::awaitRunningExport()
{
    const Currency current(this);
    if (m_isExporting) {
        bool finished = false;
        BELVANE_STEP(current, into(finished, waitForExportToFinish()), false);
        // Asked again after the wait, as another export may have started by then.
        if (!finished || m_isExporting)
            co_return false;
    }
    // Without a running export this answers at once from the state of the project.
    co_return m_project.isLastExportCurrent() && !m_project.dirtyState().isDirty();
}

QCoro::Task<bool> ExportModel::exportForLifecycle(QUrl url, ExportFileType fileType)
{
    const Currency current(this);
    // Taken before the start so the recorded export can be matched with it below; a last export of
    // some other revision does not count as success.
    const std::optional<ProjectRevisionToken> tokenBefore = m_project.currentRevisionToken();
    if (!startExport(std::move(url), fileType))
        co_return false;
    bool finished = false;
    BELVANE_STEP(current, into(finished, waitForExportToFinish()), false);
    if (!finished) {
        // The wait ran out: the export is told to stop, but the answer is false without waiting
        // for it again.
        if (m_isExporting)
            cancelExport();
        co_return false;
    }
    if (m_isExporting)
        co_return false;
    co_return m_project.lastExportRevision() == tokenBefore && m_project.isLastExportCurrent()
        && !m_project.dirtyState().isDirty();
}

// True means that no export is running any more, including when there was none to cancel.
QCoro::Task<bool> ExportModel::cancelExportAndWait()
{
    if (!m_isExporting)
        co_return true;
    cancelExport();
    QCoro::Task<bool> waiting = waitForExportToFinish();
    co_return co_await std::move(waiting);
}

void ExportModel::revealLastExportInFileManager()
{
    const std::optional<ExportVerification>& last = m_project.lastExport();
    if (!last || !m_fileRevealer)
        return;
    // Copied, because the callback can run later, when the project may hold another last export or
    // none.
    const QUrl file = last->url;
    m_fileRevealer->reveal(file, [self = QPointer<ExportModel>(this), file] {
        // Without a file manager the user at least learns where the file went.
        if (self)
            self->m_context.setAlert(unrevealedAlert(file));
    });
}

EditorAlert ExportModel::unrevealedAlert(const QUrl& file)
{
    // Names the folder without the file: "/music/tones/a.m4a" gives "/music/tones", with the
    // separators of the platform.
    const QString folder = QDir::toNativeSeparators(QFileInfo(file.toLocalFile()).absolutePath());
    return EditorAlert::make(QStringLiteral("Ordner konnte nicht geöffnet werden"),
                             QStringLiteral("Kein Dateimanager hat geantwortet. Die Datei liegt im Ordner „%1“.").arg(folder));
}

} // namespace belvane
