/*
 * Gives tests static entry points into the view model and its parts, each taking the view model as
 * its first argument and keeping no state. Setters write one value together with its change
 * signal, readers hand out operation identifiers, and the remaining functions forward to an inner
 * step and return its result or its task. A setter does not start the operation that normally
 * leads to the value, so a test has to put related values in place itself.
 */
#pragma once

#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace belvane {

// Lets a test reach what no operation exposes: a part's own flags, put in
// place through the same writers (and so the same announcements) the
// operations use, the operation identifiers and task handles, and the view
// model's inner steps, which tests start directly.
struct EditorViewModelTestAccess {
    // Names the handle that task() returns; each value needs its case there.
    enum class Task { analysis, device, progress, playbackEnd, seek, recoverySave, recording, recordingStop, exportAudio };

    static void setExporting(EditorViewModel& vm, bool exporting)
    {
        ExportModel& part = vm.exports();
        part.assign(part.m_isExporting, exporting, &ExportModel::isExportingChanged);
    }
    static void setImporting(EditorViewModel& vm, bool importing)
    {
        vm.assign(vm.m_isImporting, importing, &EditorViewModel::isImportingChanged);
    }
    static void setAnalyzing(EditorViewModel& vm, bool analyzing) { vm.analysis().setAnalyzing(analyzing); }
    // Playing and paused are separate flags, and this writes only the first; a test that needs a
    // certain pair sets both.
    static void setPlaying(EditorViewModel& vm, bool playing)
    {
        PreviewModel& part = vm.preview();
        part.assign(part.m_isPlaying, playing, &PreviewModel::isPlayingChanged);
    }
    static void setPlaybackPaused(EditorViewModel& vm, bool paused)
    {
        PreviewModel& part = vm.preview();
        part.assign(part.m_isPlaybackPaused, paused, &PreviewModel::isPlaybackPausedChanged);
    }
    // Sets the state alone. A Recording state put in place here brings no capture session,
    // identifier or task with it; setActiveCapture() supplies the session where a test needs one.
    static void setRecordingState(EditorViewModel& vm, RecordingState state)
    {
        RecordingModel& part = vm.recording();
        part.assign(part.m_recordingState, std::move(state), &RecordingModel::recordingStateChanged);
    }
    static void setLiveLevel(EditorViewModel& vm, float level)
    {
        RecordingModel& part = vm.recording();
        part.assign(part.m_liveLevel, level, &RecordingModel::liveLevelChanged);
    }
    static void setRecordingElapsed(EditorViewModel& vm, double elapsed)
    {
        RecordingModel& part = vm.recording();
        part.assign(part.m_recordingElapsed, elapsed, &RecordingModel::recordingElapsedChanged);
    }
    static void setActiveCapture(EditorViewModel& vm, std::shared_ptr<AudioCaptureSession> capture)
    {
        vm.recording().setActiveCapture(std::move(capture));
    }
    static void setPendingProjectAction(EditorViewModel& vm, std::optional<PendingProjectAction> action)
    {
        vm.assignAlways(vm.m_pendingProjectAction, std::move(action), &EditorViewModel::pendingProjectActionChanged);
    }
    // Records an export of the project as it stands now.
    static void setLastExport(EditorViewModel& vm, ExportVerification verification)
    {
        // The revision token is read during this call, so the document and any edits the export
        // should cover must be in place before it.
        vm.project().recordExport(std::move(verification), vm.project().currentRevisionToken());
    }

    // Operation identifiers.
    static const std::optional<QUuid>& activeAnalysisID(const EditorViewModel& vm) { return vm.analysis().m_activeAnalysisID; }
    // The result refers to the live member and follows later operations. To compare the identifier
    // before and after a step, copy the optional first.
    static const std::optional<QUuid>& activeRecordingID(const EditorViewModel& vm)
    {
        return vm.recording().m_activeRecordingID;
    }
    static const std::optional<QUuid>& recordingStartID(const EditorViewModel& vm) { return vm.recording().m_recordingStartID; }
    static const std::optional<QUuid>& activeStopID(const EditorViewModel& vm) { return vm.recording().m_activeStopID; }
    static double lastPermissionCheckElapsed(const EditorViewModel& vm) { return vm.recording().m_lastPermissionCheckElapsed; }
    static const std::optional<QUuid>& activeExportID(const EditorViewModel& vm) { return vm.exports().m_activeExportID; }

    // The inner steps.
    static bool ensureOperationAvailable(EditorViewModel& vm, ProjectOperation operation, bool allowingUnexportedChanges)
    {
        return vm.ensureOperationAvailable(operation, allowingUnexportedChanges);
    }
    static QString refusalMessage(ProjectOperationBlocker blocker) { return EditorViewModel::refusalMessage(blocker); }
    // A default stop token has no stop source behind it and never reports a stop, so a test passes
    // its own only to cancel the step.
    static QCoro::Task<bool> persistRecoverySnapshot(EditorViewModel& vm, std::optional<ProjectRevisionToken> expected,
                                                     std::stop_token stop = {})
    {
        return vm.recovery().persistRecoverySnapshot(std::move(expected), std::move(stop));
    }
    static QCoro::Task<bool> openFile(EditorViewModel& vm, QUrl url, std::stop_token stop = {})
    {
        // beginImport() runs while the arguments are evaluated, so the import has been begun
        // before importFile() is entered, and its result goes straight into that call.
        return vm.importFile(std::move(url), vm.beginImport(), std::move(stop));
    }
    static void adoptRecording(EditorViewModel& vm, AudioDocument document) { vm.adoptRecording(std::move(document)); }
    static QCoro::Task<bool> discardProject(EditorViewModel& vm) { return vm.discardProject(); }
    static QCoro::Task<bool> waitForExportToFinish(EditorViewModel& vm) { return vm.exports().waitForExportToFinish(); }
    static QCoro::Task<> performPendingProjectAction(EditorViewModel& vm, bool discardingCurrent, std::stop_token stop = {})
    {
        return vm.performPendingProjectAction(discardingCurrent, std::move(stop));
    }
    static QCoro::Task<bool> waitForRecordingToSettle(EditorViewModel& vm) { return vm.waitForRecordingToSettle(); }

    // Returns the handle itself by reference, not a copy: a test can see it replaced or cleared by
    // an operation, or assign to it. Copy the shared pointer to keep hold of one particular task.
    static std::shared_ptr<SpawnedTask>& task(EditorViewModel& vm, Task which)
    {
        // There is no default, so a compiler that checks enum switches can report a missing case.
        // Without that report, a new value would fall through to the export handle below.
        switch (which) {
        case Task::analysis:
            return vm.analysis().m_analysisTask;
        case Task::device:
            return vm.devices().m_deviceTask;
        case Task::progress:
            return vm.recording().m_progressTask;
        case Task::playbackEnd:
            return vm.preview().m_playbackEndTask;
        case Task::seek:
            return vm.preview().m_seekTask;
        case Task::recoverySave:
            return vm.recovery().m_recoverySaveTask;
        case Task::recording:
            return vm.recording().m_recordingTask;
        case Task::recordingStop:
            return vm.recording().m_recordingStopTask;
        // Leaves the switch for the final return, which also gives the function a result on the
        // path after it.
        case Task::exportAudio:
            break;
        }
        return vm.exports().m_exportTask;
    }
};

} // namespace belvane
