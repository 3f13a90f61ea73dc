// Edits of the selection, the export settings and the loop switch, each with
// its undo step.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/EditorUndoCommand.h"
#include "BelvaneApp/viewmodel/GuardedStep.h"

#include <algorithm>
#include <cmath>

namespace belvane {

namespace {

QString selectionDurationActionName()
{
    return QStringLiteral("Auswahldauer ändern");
}

QString nudgeActionName()
{
    return QStringLiteral("Auswahl verschieben");
}

QString setSelectionActionName()
{
    return QStringLiteral("Auswahl festlegen");
}

} // namespace

// An export, an import and an active recording each make the project busy. Edits of the selection
// and of the export settings are refused while this holds; the loop switch does not ask.
bool EditorViewModel::isProjectBusy() const
{
    return m_exports->isExporting() || m_isImporting || m_recording->isRecordingActive();
}

void EditorViewModel::applySelection(TimeSelection selection, const QString& actionName, bool registersUndo)
{
    editSelection(selection, actionName, registersUndo);
}

// Shared path of the selection edits in this file, including those the undo command replays.
// Returns false without touching anything when the project is busy, has no selection or already
// holds this one.
bool EditorViewModel::editSelection(const TimeSelection& selection, const QString& actionName, bool registersUndo)
{
    ProjectModel& project = *m_project;
    if (isProjectBusy() || !project.selection() || *project.selection() == selection)
        return false;
    // Has to come before setSelection: the old value is read from the project here, and after the
    // store both ends of the undo step would be the same.
    if (QUndoStack* stack = project.undoStack(); registersUndo && stack) {
        const QPointer<EditorViewModel> self(this);
        // The command can outlive the view model on the stack, so both callbacks hold a QPointer
        // and answer nullopt or false once it is gone.
        auto current = [self]() -> std::optional<TimeSelection> { return self ? self->m_project->selection() : std::nullopt; };
        // Replays with registersUndo off; otherwise undoing a step would push another one.
        auto apply = [self, actionName](const TimeSelection& value) {
            return self && self->editSelection(value, actionName, false);
        };
        // QUndoStack takes ownership of what is pushed, hence the release().
        stack->push(makeValueEdit<TimeSelection>(actionName, *project.selection(), selection, current, apply).release());
    }
    project.setSelection(selection);
    PreviewModel& preview = *m_preview;
    // Keeps the playhead inside the new selection. For 10 to 40 s, a playhead at 5 becomes max(10,
    // 5) = 10, and one at 55 becomes min(40, 55) = 40.
    preview.setPlayhead(std::min(selection.end(), std::max(selection.start(), preview.playhead())));
    if (preview.isPlaying() || preview.isPlaybackPaused()) {
        // Not awaited: the stop puts the playhead on the new start.
        spawn([self = QPointer<PreviewModel>(&preview)](std::stop_token) {
            return runStep(self, &PreviewModel::stopPreview);
        });
    }
    // Values replayed by the undo command get here too, so going back to an earlier selection also
    // counts as a change and schedules a save.
    project.mutateDirty([](DirtyState& state) { state.markChanged(); });
    m_recovery->scheduleRecoverySave();
    return true;
}

void EditorViewModel::setSelectionDuration(double duration)
{
    const std::optional<TimeSelection>& chosen = m_project->selection();
    if (!chosen || !std::isfinite(duration))
        return;
    // Edited as a copy: editSelection compares it with the stored selection and needs that one
    // unchanged as the old value of the undo step.
    TimeSelection resized = *chosen;
    resized.setDuration(duration);
    editSelection(resized, selectionDurationActionName(), true);
}

void EditorViewModel::nudgeSelection(int count, KeyboardStep step)
{
    if (!m_project->selection())
        return;
    TimeSelection nudged = *m_project->selection();
    // The sign of count carries over to the offset: with a step of 0.5 s, a count of -3 gives -1.5
    // s for the active boundary.
    nudged.nudge(m_project->activeBoundary(), static_cast<double>(count) * seconds(step));
    editSelection(nudged, nudgeActionName(), true);
}

// The result tells whether the range was valid, not whether it was stored: a valid range returns
// true even when editSelection declines it as busy or unchanged.
bool EditorViewModel::setSelection(double start, double end)
{
    const std::optional<AudioDocument>& document = m_project->document();
    if (!document)
        return false;
    std::optional<TimeSelection> selection;
    try {
        // The constructor throws on a range it does not accept for this duration. The user then
        // sees an alert and the project keeps its selection.
        selection.emplace(start, end, document->duration());
    } catch (...) {
        presentError(std::current_exception(), QStringLiteral("Ungültiger Ausschnitt"));
        return false;
    }
    editSelection(*selection, setSelectionActionName(), true);
    return true;
}

void EditorViewModel::setExportConfiguration(ExportConfiguration configuration, const QString& actionName,
                                             bool registersUndo)
{
    editExportConfiguration(configuration, actionName, registersUndo);
}

bool EditorViewModel::editExportConfiguration(const ExportConfiguration& configuration, const QString& actionName,
                                              bool registersUndo)
{
    ProjectModel& project = *m_project;
    if (project.exportConfiguration() == configuration || isProjectBusy())
        return false;
    // Same order as for the selection: the command takes the old settings from the project, so it
    // is built before they are replaced.
    if (QUndoStack* stack = project.undoStack(); registersUndo && stack) {
        const QPointer<EditorViewModel> self(this);
        auto current = [self]() -> std::optional<ExportConfiguration> {
            // The explicit optional gives both branches of the conditional a common type; a bare
            // configuration and nullopt have none.
            return self ? std::optional(self->m_project->exportConfiguration()) : std::nullopt;
        };
        auto apply = [self, actionName](const ExportConfiguration& value) {
            return self && self->editExportConfiguration(value, actionName, false);
        };
        stack->push(
            makeValueEdit<ExportConfiguration>(actionName, project.exportConfiguration(), configuration, current, apply)
                .release());
    }
    project.setExportConfiguration(configuration);
    project.mutateDirty([](DirtyState& state) { state.markChanged(); });
    m_recovery->scheduleRecoverySave();
    return true;
}

void EditorViewModel::setLoopEnabled(bool enabled, bool registersUndo)
{
    editLoop(enabled, registersUndo);
}

// Has no busy check, so the loop can be switched while an export, import or recording runs.
bool EditorViewModel::editLoop(bool enabled, bool registersUndo)
{
    ProjectModel& project = *m_project;
    if (project.loopEnabled() == enabled)
        return false;
    if (QUndoStack* stack = project.undoStack(); registersUndo && stack) {
        const QPointer<EditorViewModel> self(this);
        auto current = [self]() -> std::optional<bool> {
            return self ? std::optional(self->m_project->loopEnabled()) : std::nullopt;
        };
        auto apply = [self](const bool& value) { return self && self->editLoop(value, false); };
        stack->push(
            makeValueEdit<bool>(QStringLiteral("Wiederholung ändern"), project.loopEnabled(), enabled, current, apply)
                .release());
    }
    project.setLoopEnabled(enabled);
    // Only the session changed: a finished export stays current.
    project.mutateDirty([](DirtyState& state) { state.markSessionChanged(); });
    m_recovery->scheduleRecoverySave();
    // Comes after the store, so whatever the restart reads from the project is already the new
    // value. A paused preview is restarted as well.
    if (m_preview->isPlaying() || m_preview->isPlaybackPaused())
        m_preview->restartPreview();
    return true;
}

} // namespace belvane
