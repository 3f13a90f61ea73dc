#pragma once

#include "BelvaneApp/viewmodel/ModelPart.h"
#include "BelvaneApp/viewmodel/TaskCurrency.h"
#include "BelvaneCore/concurrency/Spawn.h"
#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/domain/RecordingEvent.h"
#include "BelvaneCore/domain/RecordingState.h"
#include "BelvaneCore/domain/RecordingStateMachine.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"
#include "BelvaneCore/services/AudioCaptureSession.h"
#include "BelvaneCore/services/AudioCaptureSessionCreating.h"
#include "BelvaneCore/services/PermissionProviding.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace belvane {

class DevicesModel;
class EditorContext;
class PreviewModel;
class ProjectModel;
struct EditorViewModelTestAccess;

using WaveformSamples = std::vector<WaveformSample>;

// Recording from an input device or from system audio: the consent of this
// run, the start with its permission, the live level and samples, the stop
// that hands the recording to the editor as the new document, the cancel,
// and the ends for a vanished device, a withdrawn permission and the 900 s
// limit. applyRecordingEvent is the only writer of the state machine and the
// recording state.
class RecordingModel final : public ModelPart {
    Q_OBJECT

public:
    RecordingModel(ProjectModel& project, EditorContext& context, PreviewModel& preview, DevicesModel& devices,
                   std::shared_ptr<PermissionProviding> permissions, std::shared_ptr<AudioCaptureSessionCreating> factory,
                   QObject* parent = nullptr);
    ~RecordingModel() override;

    const RecordingState& recordingState() const { return m_recordingState; }
    // Seconds.
    double recordingElapsed() const { return m_recordingElapsed; }
    float liveLevel() const { return m_liveLevel; }
    const WaveformSamples& liveSamples() const { return m_liveSamples; }
    const RecordingStateMachine& stateMachine() const { return m_stateMachine; }
    const std::shared_ptr<AudioCaptureSession>& activeCapture() const { return m_activeCapture; }
    // The recording consent of this run of the program; never stored.
    bool isContentAuthorized() const { return m_isContentAuthorized; }
    bool isRecordingActive() const { return m_recordingState.isActive(); }
    bool isRecordingInTransition() const;
    // A start or stop task is under way.
    bool hasRecordingTask() const { return m_recordingTask || m_recordingStopTask; }
    bool hasActiveRecordingWork() const { return isRecordingActive() || hasRecordingTask() || m_activeCapture; }
    const std::shared_ptr<SpawnedTask>& stopTask() const { return m_recordingStopTask; }
    // True when the last stop's recording is the open document.
    bool isRecordingAdopted() const;

    void setContentAuthorized(bool authorized);
    void startRecording(AudioSource source);
    // Both return once the recording has settled; a cancel never interrupts a stop.
    QCoro::Task<> stopRecording();
    QCoro::Task<> cancelRecording();
    void setLiveSamples(WaveformSamples samples);

signals:
    void recordingStateChanged(const belvane::RecordingState& state);
    void recordingElapsedChanged(double elapsed);
    void liveLevelChanged(float level);
    void liveSamplesChanged(const belvane::WaveformSamples& samples);
    void stateMachineChanged(const belvane::RecordingStateMachine& machine);
    void activeCaptureChanged(const std::shared_ptr<belvane::AudioCaptureSession>& capture);
    void isContentAuthorizedChanged(bool authorized);

private:
    friend struct EditorViewModelTestAccess;
    using Currency = TaskCurrency<RecordingModel>;

    void applyRecordingEvent(const RecordingEvent& event);
    void resetLiveValues();
    void setActiveCapture(std::shared_ptr<AudioCaptureSession> capture);
    static QCoro::Task<> prepareRecording(QPointer<RecordingModel> self, AudioSource source, QUuid token,
                                          std::stop_token stop);
    static QCoro::Task<> startCapture(QPointer<RecordingModel> self, AudioSource source, QUuid token, std::stop_token stop);
    static QCoro::Task<> abandonStart(QPointer<RecordingModel> self, QUuid token, std::exception_ptr failure);
    static QCoro::Task<> finishRecording(QPointer<RecordingModel> self, std::shared_ptr<AudioCaptureSession> capture,
                                         QUuid recordingToken, QUuid stopToken, std::stop_token stop);
    static QCoro::Task<> endFailedStop(QPointer<RecordingModel> self, std::shared_ptr<AudioCaptureSession> capture,
                                       QUuid recordingToken, QUuid stopToken, std::exception_ptr failure);
    // Ends a recording whose start or stop failed: a cancellation quietly,
    // anything else as a failure with its alert.
    void endRecordingAfter(std::exception_ptr failure, const QString& suggestion, const QString& title);
    // A stopped recording becomes the project, as a finished one does.
    void adoptStoppedRecording(const AudioDocument& document);
    bool isStopCurrent(const QUuid& recordingToken, const QUuid& stopToken) const;
    // A new device list: a recording from a device it lost ends.
    void followDeviceList();
    QCoro::Task<> handleInputDeviceDisconnected();
    void startRecordingProgressTask(std::shared_ptr<AudioCaptureSession> capture, QUuid token);
    static QCoro::Task<> monitorRecording(QPointer<RecordingModel> self, std::shared_ptr<AudioCaptureSession> capture,
                                          QUuid token, std::stop_token stop);
    // The outcome of a recording whose input device went away: failed as
    // disconnected, with the alert when its material became the document.
    void reportInputDisconnected();
    // After a recording's stream ended by itself and its stop is done: once a
    // device list that came after the end shows the device gone, reports the
    // disconnect; one that holds it alive closes the question.
    void checkEndedRecordingDevice();
    void showProgress(const CaptureProgress& progress);
    // False when the monitor must end.
    static QCoro::Task<bool> recheckMicrophone(QPointer<RecordingModel> self, QUuid token, double elapsed,
                                               std::stop_token stop);

    ProjectModel& m_project;
    EditorContext& m_context;
    PreviewModel& m_preview;
    DevicesModel& m_devices;
    const std::shared_ptr<PermissionProviding> m_permissions;
    const std::shared_ptr<AudioCaptureSessionCreating> m_factory;

    RecordingState m_recordingState = RecordingState::Idle{};
    double m_recordingElapsed = 0.0;
    float m_liveLevel = 0.0F;
    WaveformSamples m_liveSamples;
    RecordingStateMachine m_stateMachine{RecordingState::Idle{}};
    std::shared_ptr<AudioCaptureSession> m_activeCapture;
    bool m_isContentAuthorized = false;
    // The input device of the last recording whose stream ended by itself,
    // and the device list then current, until a later list tells whether the
    // device went away.
    struct EndedInputRecording {
        std::uint32_t deviceID = 0;
        std::uint64_t listRevision = 0;
    };
    std::optional<EndedInputRecording> m_endedInputRecording;
    double m_lastPermissionCheckElapsed = -std::numeric_limits<double>::infinity();

    std::shared_ptr<SpawnedTask> m_progressTask;
    std::shared_ptr<SpawnedTask> m_recordingTask;
    std::shared_ptr<SpawnedTask> m_recordingStopTask;
    // A result whose identifier is no longer the stored one belongs to a
    // superseded recording, start or stop.
    std::optional<QUuid> m_activeRecordingID;
    std::optional<QUuid> m_recordingStartID;
    std::optional<QUuid> m_activeStopID;
};

} // namespace belvane
