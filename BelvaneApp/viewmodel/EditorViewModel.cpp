/*
 * Builds the editor's parts and derives from their combined state which operations may run now.
 * The constructor gives the parts and the view model itself one change observer, refreshDerived(),
 * which works the answers out again and signals those that differ from the last announced ones.
 * Requests go through ensureOperationAvailable(), which reads the same availability() and turns a
 * blocker into an alert, so announcements and refusals follow one set of rules.
 */
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/ErrorText.h"
#include "BelvaneApp/viewmodel/FileBookmark.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <QCoreApplication>
#include <QThread>

namespace belvane {

namespace {

// Empty members get the production defaults.
EditorEnvironment completed(EditorEnvironment environment)
{
    // Called from the constructor's initializer list, ahead of the parts, because they receive the
    // scheduler, the bookmark maker and the file revealer from the completed environment.
    if (!environment.scheduler)
        environment.scheduler = makePreciseScheduler();
    if (!environment.makeBookmark)
        environment.makeBookmark = makeFileBookmark;
    if (!environment.fileRevealer)
        environment.fileRevealer = makeDesktopFileRevealer();
    return environment;
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order of this list,
// so a part must be declared after those it takes by reference. The parts receive context() while
// this object is still being built: their constructors may keep the reference, but a call through
// it could reach a part that does not exist yet. The permissions pointer is copied, not moved,
// because the devices and the recording share it.
EditorViewModel::EditorViewModel(std::shared_ptr<AudioImporting> importer, std::shared_ptr<WaveformAnalyzing> waveformAnalyzer,
                                 std::shared_ptr<AudioDeviceProviding> deviceProvider,
                                 std::shared_ptr<PermissionProviding> permissions,
                                 std::shared_ptr<AudioCaptureSessionCreating> captureFactory,
                                 std::shared_ptr<AudioPreviewing> previewPlayer, std::shared_ptr<AudioExporting> exporter,
                                 std::shared_ptr<ProjectRecovering> recovery, QUrl recordingsDirectory,
                                 EditorEnvironment environment)
    : m_importer(std::move(importer))
    , m_environment(completed(std::move(environment)))
    , m_project(std::make_unique<ProjectModel>())
    , m_analysis(std::make_unique<AnalysisModel>(*m_project, std::move(waveformAnalyzer), m_environment.scheduler))
    , m_preview(std::make_unique<PreviewModel>(*m_project, context(), std::move(previewPlayer), m_environment.scheduler))
    , m_devices(std::make_unique<DevicesModel>(context(), std::move(deviceProvider), permissions))
    , m_recording(std::make_unique<RecordingModel>(*m_project, context(), *m_preview, *m_devices, permissions,
                                                   std::move(captureFactory)))
    , m_recovery(std::make_unique<RecoveryModel>(*m_project, context(), *m_recording, std::move(recovery),
                                                 m_environment.scheduler, m_environment.makeBookmark,
                                                 std::move(recordingsDirectory)))
    , m_exports(std::make_unique<ExportModel>(*m_project, context(), *m_recovery, std::move(exporter), m_environment.scheduler,
                                              m_environment.fileRevealer))
{
    // Q_ASSERT is compiled out of release builds, so this catches a wrong thread or a missing
    // application object only in debug builds.
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    const auto refresh = [this] { refreshDerived(); };
    // The view model is in the list as well, since its own importing flag feeds the derived
    // answers. The element type is spelled out because the pointers have different types and could
    // not be deduced from the braces.
    for (ModelPart* part : std::initializer_list<ModelPart*>{this, m_project.get(), m_analysis.get(), m_preview.get(),
                                                             m_devices.get(), m_recording.get(), m_recovery.get(),
                                                             m_exports.get()})
        part->setChangeObserver(refresh);
    // Takes the starting values without a signal, so a view has to read them once itself. The map
    // needs an entry for each operation here, because refreshDerived() passes over one that it
    // does not find.
    m_announcedCanEditSelection = canEditSelection();
    m_announcedCanPreview = canPreview();
    m_announcedRecordingInTransition = m_recording->isRecordingInTransition();
    for (const ProjectOperation operation : allCases<ProjectOperation>())
        m_announcedAvailability.insert_or_assign(operation, availability(operation));
}

// Suspended tasks wake later through the event loop, find their part gone and
// end; nothing here waits for them.
EditorViewModel::~EditorViewModel() = default;

void EditorViewModel::setAlert(std::optional<EditorAlert> alert)
{
    assign(m_alert, std::move(alert), &EditorViewModel::alertChanged);
}

void EditorViewModel::setShowsPendingProjectDialog(bool shows)
{
    assign(m_showsPendingProjectDialog, shows, &EditorViewModel::showsPendingProjectDialogChanged);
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

ProjectOperationAvailability EditorViewModel::availability(ProjectOperation operation) const
{
    using Blocker = ProjectOperationBlocker;
    // The order of the checks decides which reason the user is told, as the first match wins.
    // These three block every operation; during an export, even a missing document is reported as
    // exporting.
    if (m_exports->isExporting())
        return ProjectOperationAvailability::blocked(Blocker::exporting);
    if (m_isImporting)
        return ProjectOperationAvailability::blocked(Blocker::importing);
    if (m_recording->isRecordingActive())
        return ProjectOperationAvailability::blocked(Blocker::recording);
    const bool analyzing = m_analysis->isAnalyzing();
    switch (operation) {
    // Neither a running analysis nor unexported changes block a file here.
    case ProjectOperation::importFile:
    case ProjectOperation::dropFile:
        return ProjectOperationAvailability::available();
    case ProjectOperation::clearProject:
        if (!m_project->document())
            return ProjectOperationAvailability::blocked(Blocker::noDocument);
        return ProjectOperationAvailability::available();
    // The dirty check comes last on purpose: ensureOperationAvailable() can waive that blocker
    // alone. While an analysis runs on a changed project the answer is analyzing, which no caller
    // can waive.
    case ProjectOperation::startRecording:
        if (analyzing)
            return ProjectOperationAvailability::blocked(Blocker::analyzing);
        if (m_project->dirtyState().isDirty())
            return ProjectOperationAvailability::blocked(Blocker::unexportedChanges);
        return ProjectOperationAvailability::available();
    case ProjectOperation::exportAudio:
        if (analyzing)
            return ProjectOperationAvailability::blocked(Blocker::analyzing);
        if (!m_project->document())
            return ProjectOperationAvailability::blocked(Blocker::noDocument);
        if (!m_project->selection())
            return ProjectOperationAvailability::blocked(Blocker::noSelection);
        return ProjectOperationAvailability::available();
    }
    // Reached by an operation without a case above, which then counts as available once the three
    // general checks have passed; a new operation with conditions of its own needs a case.
    return ProjectOperationAvailability::available();
}

bool EditorViewModel::admits(ProjectOperation operation)
{
    // Parts get no waiver: a recording requested through the context is refused while there are
    // unexported changes.
    return ensureOperationAvailable(operation, false);
}

bool EditorViewModel::ensureOperationAvailable(ProjectOperation operation, bool allowingUnexportedChanges)
{
    const std::optional<ProjectOperationBlocker> blocker = availability(operation).blocker();
    if (!blocker)
        return true;
    // Waiving skips no other condition, because availability() reports this blocker only after the
    // rest of its checks have passed.
    if (*blocker == ProjectOperationBlocker::unexportedChanges && allowingUnexportedChanges)
        return true;
    presentRefusal(*blocker);
    return false;
}

bool EditorViewModel::canEditSelection() const
{
    // Repeats the three general blockers of availability(), so a change to one belongs in the
    // other. A running analysis does not count here; it holds back only the preview, in
    // canPreview().
    return m_project->document() && !m_recording->isRecordingActive() && !m_exports->isExporting() && !m_isImporting;
}

bool EditorViewModel::canPreview() const
{
    return canEditSelection() && m_project->selection() && !m_analysis->isAnalyzing();
}

EditorAlert EditorViewModel::refusalAlert(ProjectOperationBlocker blocker)
{
    return EditorAlert::make(QStringLiteral("Aktion gerade nicht möglich"), refusalMessage(blocker));
}

QString EditorViewModel::refusalMessage(ProjectOperationBlocker blocker)
{
    switch (blocker) {
    case ProjectOperationBlocker::noDocument:
        return QStringLiteral("Öffne oder nimm zuerst eine Audiodatei auf.");
    case ProjectOperationBlocker::noSelection:
        return QStringLiteral("Lege zuerst einen gültigen Ausschnitt fest.");
    case ProjectOperationBlocker::importing:
        return QStringLiteral("Warte, bis die Audiodatei geöffnet wurde.");
    case ProjectOperationBlocker::analyzing:
        return QStringLiteral("Warte, bis die Audiodatei analysiert wurde.");
    case ProjectOperationBlocker::recording:
        return QStringLiteral("Beende zuerst die laufende Aufnahme.");
    case ProjectOperationBlocker::exporting:
        return QStringLiteral("Warte, bis der Export abgeschlossen ist, oder brich ihn ab.");
    case ProjectOperationBlocker::unexportedChanges:
        return QStringLiteral("Exportiere oder verwirf zuerst den aktuellen Ausschnitt.");
    }
    return {};
}

void EditorViewModel::presentRefusal(ProjectOperationBlocker blocker)
{
    setAlert(refusalAlert(blocker));
}

void EditorViewModel::refreshDerived()
{
    const bool edit = canEditSelection();
    if (edit != m_announcedCanEditSelection) {
        // Stored before the signal, here and below, because a slot may change a part and so
        // re-enter this method; the nested call then compares with the new value and does not
        // announce it again.
        m_announcedCanEditSelection = edit;
        emit canEditSelectionChanged(edit);
    }
    // Worked out only now, after the signal above, so that changes made by its slots are included.
    // When an import starts with a selected, analysed document, both answers turn from true to
    // false and each is signalled once.
    const bool preview = canPreview();
    if (preview != m_announcedCanPreview) {
        m_announcedCanPreview = preview;
        emit canPreviewChanged(preview);
    }
    const bool transition = m_recording->isRecordingInTransition();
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
        // Passes the local value rather than the map entry, which a nested refresh may overwrite
        // while slots are still running.
        emit availabilityChanged(operation, now);
    }
}

} // namespace belvane
