// The unsaved-changes dialog's three choices and the action that waited behind it.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include <type_traits>

namespace belvane {

QCoro::Task<> EditorViewModel::performPendingProjectAction(bool discardingCurrent, std::stop_token stop)
{
    if (!m_pendingProjectAction)
        co_return;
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
    const AudioSource source = std::get<PendingProjectAction::StartRecording>(taken.action).source;
    if (discardingCurrent) {
        QCoro::Task<bool> discarding = discardProject();
        const bool discarded = co_await std::move(discarding);
        if (!current() || !discarded)
            co_return;
    }
    // The consent was given when the recording was asked for.
    startRecording(source);
}

void EditorViewModel::discardChangesForPendingAction()
{
    setShowsPendingProjectDialog(false);
    // Not kept: nobody cancels the user's choice.
    spawn([self = QPointer<EditorViewModel>(this)](std::stop_token stop) {
        return runStep(self, &EditorViewModel::performPendingProjectAction, true, std::move(stop));
    });
}

void EditorViewModel::exportBeforePendingAction()
{
    if (!m_pendingProjectAction)
        return;
    setShowsPendingProjectDialog(false);
    if (!m_dirtyState.isDirty()) {
        spawn([self = QPointer<EditorViewModel>(this)](std::stop_token stop) {
            return runStep(self, &EditorViewModel::performPendingProjectAction, false, std::move(stop));
        });
        return;
    }
    m_continuesPendingActionAfterExport = true;
    setShowsPendingProjectExportPanel(true);
}

void EditorViewModel::clearPendingProjectAction()
{
    assignAlways(m_pendingProjectAction, std::nullopt, &EditorViewModel::pendingProjectActionChanged);
    setShowsPendingProjectDialog(false);
    setShowsPendingProjectExportPanel(false);
    m_continuesPendingActionAfterExport = false;
}

} // namespace belvane
