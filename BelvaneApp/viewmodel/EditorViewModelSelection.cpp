// Edits of the selection and of the export settings, each with its undo step.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/EditorUndoCommand.h"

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

bool EditorViewModel::isProjectBusy() const
{
    return m_isExporting || m_isImporting || isRecordingActive();
}

void EditorViewModel::applySelection(TimeSelection selection, const QString& actionName, bool registersUndo)
{
    editSelection(selection, actionName, registersUndo);
}

bool EditorViewModel::editSelection(const TimeSelection& selection, const QString& actionName, bool registersUndo)
{
    if (isProjectBusy() || !m_selection || *m_selection == selection)
        return false;
    if (registersUndo && m_undoStack) {
        const QPointer<EditorViewModel> self(this);
        auto current = [self]() -> std::optional<TimeSelection> { return self ? self->m_selection : std::nullopt; };
        auto apply = [self, actionName](const TimeSelection& value) {
            return self && self->editSelection(value, actionName, false);
        };
        m_undoStack->push(makeValueEdit<TimeSelection>(actionName, *m_selection, selection, current, apply).release());
    }
    assign(m_selection, selection, &EditorViewModel::selectionChanged);
    assign(m_playhead, std::min(selection.end(), std::max(selection.start(), m_playhead)),
           &EditorViewModel::playheadChanged);
    if (m_isPlaying || m_isPlaybackPaused) {
        // Not awaited: the stop puts the playhead on the new start.
        spawn([self = QPointer<EditorViewModel>(this)](std::stop_token) {
            return runStep(self, &EditorViewModel::stopPreview);
        });
    }
    mutateDirty([](DirtyState& state) { state.markChanged(); });
    scheduleRecoverySave();
    return true;
}

void EditorViewModel::setSelectionDuration(double duration)
{
    if (!m_selection || !std::isfinite(duration))
        return;
    TimeSelection resized = *m_selection;
    resized.setDuration(duration);
    editSelection(resized, selectionDurationActionName(), true);
}

void EditorViewModel::nudgeSelection(int count, KeyboardStep step)
{
    if (!m_selection)
        return;
    TimeSelection nudged = *m_selection;
    nudged.nudge(m_activeBoundary, static_cast<double>(count) * seconds(step));
    editSelection(nudged, nudgeActionName(), true);
}

bool EditorViewModel::setSelection(double start, double end)
{
    if (!m_document)
        return false;
    std::optional<TimeSelection> selection;
    try {
        selection.emplace(start, end, m_document->duration());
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
    if (m_exportConfiguration == configuration || isProjectBusy())
        return false;
    if (registersUndo && m_undoStack) {
        const QPointer<EditorViewModel> self(this);
        auto current = [self]() -> std::optional<ExportConfiguration> {
            return self ? std::optional(self->m_exportConfiguration) : std::nullopt;
        };
        auto apply = [self, actionName](const ExportConfiguration& value) {
            return self && self->editExportConfiguration(value, actionName, false);
        };
        m_undoStack->push(
            makeValueEdit<ExportConfiguration>(actionName, m_exportConfiguration, configuration, current, apply).release());
    }
    assign(m_exportConfiguration, configuration, &EditorViewModel::exportConfigurationChanged);
    mutateDirty([](DirtyState& state) { state.markChanged(); });
    scheduleRecoverySave();
    return true;
}

} // namespace belvane
