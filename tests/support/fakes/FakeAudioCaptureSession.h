#pragma once

#include "BelvaneCore/services/AudioCaptureSession.h"
#include "tests/support/fakes/Gate.h"
#include "tests/support/fakes/Script.h"

#include <optional>
#include <utility>

namespace belvane::test {

// Capture session for view-model tests. The test drives the progress stream
// (newest 8, as the real sessions) with sendProgress() and finishProgress().
// start() and stop() wait at their gates and then give the scripted answer;
// stop() without one answers recordingFor(source()) and repeats the document it
// gave. A successful stop, a failed start and cancel() end the progress stream.
class FakeAudioCaptureSession : public AudioCaptureSession {
public:
    FakeAudioCaptureSession(AudioSource source, double maximumDuration);

    AudioSource source() const override { return m_source; }
    AsyncStream<CaptureProgress> progress() override;
    QCoro::Task<> start(std::stop_token stop) override;
    QCoro::Task<AudioDocument> stop() override;
    QCoro::Task<> cancel() override;
    QString recordingFileName() const override { return m_recordingFileName; }
    void setRecordingFileName(QString name) { m_recordingFileName = std::move(name); }

    double maximumDuration() const { return m_maximumDuration; }
    // False once the consumer dropped the stream or it ended.
    bool sendProgress(CaptureProgress progress);
    void finishProgress(std::exception_ptr error = {});

    Script<void>& startResults() { return m_startResults; }
    Script<AudioDocument>& stopResults() { return m_stopResults; }
    Gate& startGate() { return m_startGate; }
    Gate& stopGate() { return m_stopGate; }
    Gate& cancelGate() { return m_cancelGate; }
    int startCalls() const { return m_startCalls; }
    int stopCalls() const { return m_stopCalls; }
    int cancelCalls() const { return m_cancelCalls; }
    bool isRunning() const { return m_running; }

    // A temporary recording of one second less than a minute for the source.
    static AudioDocument recordingFor(const AudioSource& source);

private:
    using Progress = std::pair<AsyncStream<CaptureProgress>, AsyncStream<CaptureProgress>::Continuation>;
    FakeAudioCaptureSession(AudioSource source, double maximumDuration, Progress progress);

    AudioSource m_source;
    double m_maximumDuration;
    std::optional<AsyncStream<CaptureProgress>> m_progress;
    AsyncStream<CaptureProgress>::Continuation m_progressUpdates;
    Script<void> m_startResults { "start" };
    Script<AudioDocument> m_stopResults { "stop" };
    std::optional<AudioDocument> m_stoppedDocument;
    Gate m_startGate;
    Gate m_stopGate;
    Gate m_cancelGate;
    int m_startCalls = 0;
    int m_stopCalls = 0;
    int m_cancelCalls = 0;
    bool m_running = false;
    QString m_recordingFileName;
};

} // namespace belvane::test
