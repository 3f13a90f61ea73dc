#pragma once

#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace belvane {

// Lets a test put the view model into a state directly, through the same
// writers (and so the same announcements) the operations use.
struct EditorViewModelTestAccess {
    enum class Task { analysis, device, progress, playbackEnd, seek, recoverySave, recording, recordingStop, exportAudio };

    static void setDocument(EditorViewModel& vm, std::optional<AudioDocument> document)
    {
        vm.assign(vm.m_document, std::move(document), &EditorViewModel::documentChanged);
    }
    static void setSelection(EditorViewModel& vm, std::optional<TimeSelection> selection)
    {
        vm.assign(vm.m_selection, std::move(selection), &EditorViewModel::selectionChanged);
    }
    static void setPlayhead(EditorViewModel& vm, double playhead)
    {
        vm.assign(vm.m_playhead, playhead, &EditorViewModel::playheadChanged);
    }
    static void setExporting(EditorViewModel& vm, bool exporting)
    {
        vm.assign(vm.m_isExporting, exporting, &EditorViewModel::isExportingChanged);
    }
    static void setImporting(EditorViewModel& vm, bool importing)
    {
        vm.assign(vm.m_isImporting, importing, &EditorViewModel::isImportingChanged);
    }
    static void setAnalyzing(EditorViewModel& vm, bool analyzing)
    {
        vm.assign(vm.m_isAnalyzing, analyzing, &EditorViewModel::isAnalyzingChanged);
    }
    static void setPlaying(EditorViewModel& vm, bool playing)
    {
        vm.assign(vm.m_isPlaying, playing, &EditorViewModel::isPlayingChanged);
    }
    static void setPlaybackPaused(EditorViewModel& vm, bool paused)
    {
        vm.assign(vm.m_isPlaybackPaused, paused, &EditorViewModel::isPlaybackPausedChanged);
    }
    static void setRecordingState(EditorViewModel& vm, RecordingState state)
    {
        vm.assign(vm.m_recordingState, std::move(state), &EditorViewModel::recordingStateChanged);
    }
    static void setEnvelope(EditorViewModel& vm, WaveformEnvelope envelope) { vm.setEnvelope(std::move(envelope)); }
    static void setLiveSamples(EditorViewModel& vm, WaveformSamples samples) { vm.setLiveSamples(std::move(samples)); }
    static void setLiveLevel(EditorViewModel& vm, float level)
    {
        vm.assign(vm.m_liveLevel, level, &EditorViewModel::liveLevelChanged);
    }
    static void setRecordingElapsed(EditorViewModel& vm, double elapsed)
    {
        vm.assign(vm.m_recordingElapsed, elapsed, &EditorViewModel::recordingElapsedChanged);
    }
    static void setWaveformRevision(EditorViewModel& vm, std::uint64_t revision) { vm.m_waveformRevision = revision; }
    static void setPendingProjectAction(EditorViewModel& vm, std::optional<PendingProjectAction> action)
    {
        vm.assignAlways(vm.m_pendingProjectAction, std::move(action), &EditorViewModel::pendingProjectActionChanged);
    }
    static void setActiveCapture(EditorViewModel& vm, std::shared_ptr<AudioCaptureSession> capture)
    {
        vm.assignAlways(vm.m_activeCapture, std::move(capture), &EditorViewModel::activeCaptureChanged);
    }
    static void setLoopEnabled(EditorViewModel& vm, bool enabled)
    {
        vm.assign(vm.m_loopEnabled, enabled, &EditorViewModel::loopEnabledChanged);
    }
    template <typename F>
    static void mutateDirty(EditorViewModel& vm, F&& change)
    {
        vm.mutateDirty(std::forward<F>(change));
    }
    // Records an export of the project as it stands now.
    static void setLastExport(EditorViewModel& vm, ExportVerification verification)
    {
        vm.assign(vm.m_lastExport, std::move(verification), &EditorViewModel::lastExportChanged);
        vm.m_lastExportRevision = vm.currentRevisionToken();
    }
    static const std::optional<ProjectRevisionToken>& lastExportRevision(const EditorViewModel& vm)
    {
        return vm.m_lastExportRevision;
    }
    static const std::optional<QUuid>& activeAnalysisID(const EditorViewModel& vm) { return vm.m_activeAnalysisID; }
    static const std::optional<QUuid>& activeImportID(const EditorViewModel& vm) { return vm.m_activeImportID; }
    static void setPendingRecovery(EditorViewModel& vm, std::optional<ProjectSnapshot> snapshot)
    {
        vm.assign(vm.m_pendingRecovery, std::move(snapshot), &EditorViewModel::pendingRecoveryChanged);
    }

    // Recording and devices.
    static const std::optional<QUuid>& activeRecordingID(const EditorViewModel& vm) { return vm.m_activeRecordingID; }
    static const std::optional<QUuid>& recordingStartID(const EditorViewModel& vm) { return vm.m_recordingStartID; }
    static const std::optional<QUuid>& activeStopID(const EditorViewModel& vm) { return vm.m_activeStopID; }
    static double lastPermissionCheckElapsed(const EditorViewModel& vm) { return vm.m_lastPermissionCheckElapsed; }
    static void setPermissionState(EditorViewModel& vm, PermissionKind kind, PermissionState state)
    {
        PermissionStates states = vm.m_permissionStates;
        states.insert_or_assign(kind, state);
        vm.assign(vm.m_permissionStates, std::move(states), &EditorViewModel::permissionStatesChanged);
    }

    // Export and the unsaved-changes dialog.
    static const std::optional<QUuid>& activeExportID(const EditorViewModel& vm) { return vm.m_activeExportID; }
    // The view model's own steps, which tests start directly.
    static bool ensureOperationAvailable(EditorViewModel& vm, ProjectOperation operation, bool allowingUnexportedChanges)
    {
        return vm.ensureOperationAvailable(operation, allowingUnexportedChanges);
    }
    static QString refusalMessage(ProjectOperationBlocker blocker) { return EditorViewModel::refusalMessage(blocker); }
    static void startAnalysis(EditorViewModel& vm) { vm.startAnalysis(); }
    static void startAnalysisOfCurrentDocument(EditorViewModel& vm) { vm.startAnalysisOfCurrentDocument(); }
    static void scheduleRecoverySave(EditorViewModel& vm) { vm.scheduleRecoverySave(); }
    static QCoro::Task<bool> saveRecoveryNow(EditorViewModel& vm, std::stop_token stop = {})
    {
        return vm.saveRecoveryNow(std::move(stop));
    }
    static QCoro::Task<bool> persistRecoverySnapshot(EditorViewModel& vm, std::optional<ProjectRevisionToken> expected,
                                                     std::stop_token stop = {})
    {
        return vm.persistRecoverySnapshot(std::move(expected), std::move(stop));
    }
    static QCoro::Task<> loadPendingRecovery(EditorViewModel& vm, std::stop_token stop = {})
    {
        return vm.loadPendingRecovery(std::move(stop));
    }
    static QCoro::Task<bool> openFile(EditorViewModel& vm, QUrl url, std::stop_token stop = {})
    {
        return vm.importFile(std::move(url), vm.beginImport(), std::move(stop));
    }
    static void adoptRecording(EditorViewModel& vm, AudioDocument document) { vm.adoptRecording(std::move(document)); }
    static QCoro::Task<bool> discardProject(EditorViewModel& vm) { return vm.discardProject(); }
    static void applyInputDevices(EditorViewModel& vm, InputDeviceList devices) { vm.applyInputDevices(std::move(devices)); }
    static QCoro::Task<> refreshPermissionStates(EditorViewModel& vm) { return vm.refreshPermissionStates(); }
    static QCoro::Task<bool> waitForExportToFinish(EditorViewModel& vm) { return vm.waitForExportToFinish(); }
    static QCoro::Task<bool> cancelExportAndWait(EditorViewModel& vm) { return vm.cancelExportAndWait(); }
    static QCoro::Task<> performPendingProjectAction(EditorViewModel& vm, bool discardingCurrent, std::stop_token stop = {})
    {
        return vm.performPendingProjectAction(discardingCurrent, std::move(stop));
    }
    static QCoro::Task<bool> waitForRecordingToSettle(EditorViewModel& vm) { return vm.waitForRecordingToSettle(); }

    static std::shared_ptr<SpawnedTask>& task(EditorViewModel& vm, Task which)
    {
        switch (which) {
        case Task::analysis:
            return vm.m_analysisTask;
        case Task::device:
            return vm.m_deviceTask;
        case Task::progress:
            return vm.m_progressTask;
        case Task::playbackEnd:
            return vm.m_playbackEndTask;
        case Task::seek:
            return vm.m_seekTask;
        case Task::recoverySave:
            return vm.m_recoverySaveTask;
        case Task::recording:
            return vm.m_recordingTask;
        case Task::recordingStop:
            return vm.m_recordingStopTask;
        case Task::exportAudio:
            break;
        }
        return vm.m_exportTask;
    }
};

} // namespace belvane
