// Which project operations the current state allows, and the refusal alert.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

namespace belvane {

// Decides from the view model's state which operations may start, and turns a refusal into an
// alert. The central query yields one blocker or none and changes nothing; the guard built on it
// looks up the German text for that blocker and sets the alert. The checks for editing and preview
// read the same state directly and answer without an alert.
bool EditorViewModel::isRecordingActive() const
{
    return m_recordingState.isActive();
}

// The order of the checks decides which reason is reported when several apply. Export, import and
// recording come first and block every operation, so a running export with no document open
// reports exporting, not noDocument.
ProjectOperationAvailability EditorViewModel::availability(ProjectOperation operation) const
{
    using Blocker = ProjectOperationBlocker;
    if (m_isExporting)
        return ProjectOperationAvailability::blocked(Blocker::exporting);
    if (m_isImporting)
        return ProjectOperationAvailability::blocked(Blocker::importing);
    if (isRecordingActive())
        return ProjectOperationAvailability::blocked(Blocker::recording);
    switch (operation) {
    case ProjectOperation::importFile:
    case ProjectOperation::dropFile:
        return ProjectOperationAvailability::available();
    case ProjectOperation::clearProject:
        if (!m_document)
            return ProjectOperationAvailability::blocked(Blocker::noDocument);
        return ProjectOperationAvailability::available();
    case ProjectOperation::startRecording:
        if (m_isAnalyzing)
            return ProjectOperationAvailability::blocked(Blocker::analyzing);
        // Tested last for recording, so this blocker is reported only when nothing else stands in
        // the way; ensureOperationAvailable relies on that when it waives it.
        if (m_dirtyState.isDirty())
            return ProjectOperationAvailability::blocked(Blocker::unexportedChanges);
        return ProjectOperationAvailability::available();
    case ProjectOperation::exportAudio:
        if (m_isAnalyzing)
            return ProjectOperationAvailability::blocked(Blocker::analyzing);
        if (!m_document)
            return ProjectOperationAvailability::blocked(Blocker::noDocument);
        // Reached only with a finished analysis and a document, so the user is asked for a
        // selection when that is the one thing left to supply.
        if (!m_selection)
            return ProjectOperationAvailability::blocked(Blocker::noSelection);
        return ProjectOperationAvailability::available();
    }
    // Reached only by a value that matches none of the cases above.
    return ProjectOperationAvailability::available();
}

// Returns true if the caller may go on; otherwise the alert has already been set and the caller
// has just to return.
bool EditorViewModel::ensureOperationAvailable(ProjectOperation operation, bool allowingUnexportedChanges)
{
    const std::optional<ProjectOperationBlocker> blocker = availability(operation).blocker();
    if (!blocker)
        return true;
    // Waives this one blocker. With the flag set, a dirty project may start recording, but one
    // that is still being analysed is refused.
    if (*blocker == ProjectOperationBlocker::unexportedChanges && allowingUnexportedChanges)
        return true;
    presentRefusal(*blocker);
    return false;
}

bool EditorViewModel::canEditSelection() const
{
    // A running analysis does not count here, so the selection can be edited while the waveform is
    // still loading; canPreview adds that condition.
    return m_document && !isRecordingActive() && !m_isExporting && !m_isImporting;
}

bool EditorViewModel::canPreview() const
{
    return canEditSelection() && m_selection && !m_isAnalyzing;
}

bool EditorViewModel::isRecordingInTransition() const
{
    // Matches the exact state held, so a recording in any state other than these three gives
    // false.
    return m_recordingState.is<RecordingState::RequestingPermission>() || m_recordingState.is<RecordingState::Preparing>()
        || m_recordingState.is<RecordingState::Stopping>();
}

QString EditorViewModel::refusalTitle()
{
    return QStringLiteral("Aktion gerade nicht möglich");
}

EditorAlert EditorViewModel::refusalAlert(ProjectOperationBlocker blocker)
{
    return EditorAlert::make(refusalTitle(), refusalMessage(blocker));
}

QString EditorViewModel::refusalMessage(ProjectOperationBlocker blocker)
{
    // Without a default label, a compiler that checks enum switches can point out a blocker that
    // has no text. A value outside the cases yields an empty string.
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

} // namespace belvane
