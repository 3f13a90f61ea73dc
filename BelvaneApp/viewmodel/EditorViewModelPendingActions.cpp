// The action that waits behind the unsaved-changes dialog, the dialog's three
// choices, and the requests that may have to wait there.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/GuardedStep.h"

namespace belvane {

// There is one slot, so a new action replaces one already waiting. The action is stored before the
// dialog is shown, so the dialog has something to act on.
void EditorViewModel::park(PendingProjectAction action)
{
    assignAlways(m_pendingProjectAction, std::optional<PendingProjectAction>(std::move(action)),
                 &EditorViewModel::pendingProjectActionChanged);
    setShowsPendingProjectDialog(true);
}

// A clean project starts recording at once; a dirty one parks the source, and
// performPendingProjectAction starts it later.
void EditorViewModel::requestRecording(AudioSource source)
{
    if (m_recording->hasRecordingTask())
        return;
    if (!ensureOperationAvailable(ProjectOperation::startRecording, true))
        return;
    if (!m_project->dirtyState().isDirty()) {
        m_recording->startRecording(std::move(source));
        return;
    }
    park(PendingProjectAction{PendingProjectAction::StartRecording{std::move(source)}});
}

void EditorViewModel::requestInputDeviceRecording()
{
    const std::optional<std::uint32_t> chosen = m_devices->selectedInputDeviceID();
    // A chosen id that is no longer in the list gives null, which ends in the same alert as no
    // choice at all.
    const AudioInputDevice* device = chosen ? m_devices->device(*chosen) : nullptr;
    if (!device) {
        setAlert(EditorAlert::make(QStringLiteral("Kein Audioeingang"),
                                   QStringLiteral("Schließe ein Mikrofon oder Audioeingabegerät an und wähle es aus.")));
        return;
    }
    requestRecording(AudioSource::inputDevice(*device));
}

// Runs the parked action after the user has decided. discardingCurrent matters only for a
// recording, since the other kinds replace or clear the project by themselves.
QCoro::Task<> EditorViewModel::performPendingProjectAction(bool discardingCurrent, std::stop_token stop)
{
    if (!m_pendingProjectAction)
        co_return;
    // Copied and cleared before the first await: a second call finds the slot empty, so the action
    // runs once, and the copy outlives the cleared member.
    const PendingProjectAction taken = *m_pendingProjectAction;
    clearPendingProjectAction();
    const Currency current(this, stop);
    if (const auto* replace = std::get_if<PendingProjectAction::ReplaceFile>(&taken.action)) {
        if (!admitFile(replace->url, true))
            co_return;
        QCoro::Task<bool> opening = importFile(replace->url, beginImport(), std::move(stop));
        co_await std::move(opening);
        co_return;
    }
    if (const auto* restore = std::get_if<PendingProjectAction::RestoreTake>(&taken.action)) {
        QCoro::Task<> restoring = restoreRecoveredTake(restore->take, true, std::move(stop));
        co_await std::move(restoring);
        co_return;
    }
    if (std::holds_alternative<PendingProjectAction::ClearProject>(taken.action)) {
        QCoro::Task<bool> discarding = discardProject();
        co_await std::move(discarding);
        co_return;
    }
    // The other kinds have returned by now. A new kind needs its own branch above, or std::get
    // throws std::bad_variant_access here.
    const AudioSource source = std::get<PendingProjectAction::StartRecording>(taken.action).source;
    if (discardingCurrent) {
        bool discarded = false;
        // If the project could not be discarded, no recording starts and the old project stays.
        BELVANE_STEP(current, into(discarded, discardProject()));
        if (!discarded)
            co_return;
    }
    // The consent was given when the recording was asked for.
    m_recording->startRecording(source);
}

QCoro::Task<> EditorViewModel::continuePendingProjectAction(std::stop_token stop)
{
    return performPendingProjectAction(false, std::move(stop));
}

void EditorViewModel::discardChangesForPendingAction()
{
    setShowsPendingProjectDialog(false);
    // Not kept: nobody cancels the user's choice.
    spawn([self = QPointer<EditorViewModel>(this)](std::stop_token stop) {
        return runStep(self, &EditorViewModel::performPendingProjectAction, true, std::move(stop));
    });
}

// A project that is clean by now has nothing to export, so the action goes ahead directly.
// Otherwise it stays parked while the export panel is open.
void EditorViewModel::exportBeforePendingAction()
{
    if (!m_pendingProjectAction)
        return;
    setShowsPendingProjectDialog(false);
    if (!m_project->dirtyState().isDirty()) {
        spawn([self = QPointer<EditorViewModel>(this)](std::stop_token stop) {
            return runStep(self, &EditorViewModel::performPendingProjectAction, false, std::move(stop));
        });
        return;
    }
    // Set before the panel opens, so an export started from it already knows that an action is
    // waiting.
    m_exports->setContinuesPendingActionAfterExport(true);
    m_exports->setShowsPendingProjectExportPanel(true);
}

// Resets the action together with everything that refers to it. A leftover flag would make a
// later, unrelated export try to continue an action that is gone.
void EditorViewModel::clearPendingProjectAction()
{
    assignAlways(m_pendingProjectAction, std::nullopt, &EditorViewModel::pendingProjectActionChanged);
    setShowsPendingProjectDialog(false);
    m_exports->setShowsPendingProjectExportPanel(false);
    m_exports->setContinuesPendingActionAfterExport(false);
}

} // namespace belvane
