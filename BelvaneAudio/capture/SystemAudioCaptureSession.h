#pragma once

#include "BelvaneAudio/storage/AppDirectories.h"
#include "BelvaneAudio/capture/OutputPicking.h"
#include "BelvaneCore/services/AudioCaptureSession.h"

#include <functional>
#include <memory>
#include <string>

namespace belvane {

// One recording of what an output device plays. start() asks the picker
// which output to record, then records that output's monitor source through
// a libpulse stream into the file writer (MonitorAudioSink). The recording
// file's name is fixed when the session is made.
//
// A monitor carries everything mixed into its output, the application's own
// sound included; the editor keeps its preview silent while recording.
//
// Bound to the main thread; the stream's blocking work runs on the session's
// own executor. The waits (for the picker, the stream, the writer) let other
// calls in: a cancel() during a start or a stop wins. A stream that ends by
// itself (the output went away) ends the progress stream and keeps what was
// recorded for stop(). When the writer cannot keep up and audio is lost, the
// progress stream ends too, and stop() throws InterruptedRecording with the
// part recorded before the first loss.
class SystemAudioCaptureSession final : public AudioCaptureSession {
public:
    // Limits the maximum by RecordingSession::limitedDuration(), fixes
    // recordings/system-<UUID>.caf and checks it with SafePath (its error is
    // thrown unchanged). Writes nothing. server: the sound server's address,
    // empty for the one PULSE_SERVER or the client configuration names.
    // beforeEachWrite runs on the writer's thread before each buffer it
    // writes, for tests that slow the writer until audio is lost.
    SystemAudioCaptureSession(double maximumDuration, const AppDirectories& directories,
                              std::shared_ptr<OutputPicking> picker, std::string server = {},
                              std::function<void()> beforeEachWrite = {});
    ~SystemAudioCaptureSession() override;
    SystemAudioCaptureSession(const SystemAudioCaptureSession&) = delete;
    SystemAudioCaptureSession& operator=(const SystemAudioCaptureSession&) = delete;

    double maximumDuration() const;
    const QString& outputURL() const;

    AudioSource source() const override;
    AsyncStream<CaptureProgress> progress() override;
    // Throws alreadyRunning, the picker's errors (Cancelled for a cancelled
    // choice, after which start() may be called again), Cancelled when stop
    // fires or cancel() comes, or the stream's error.
    QCoro::Task<> start(std::stop_token stop) override;
    // Throws notRunning before a start, the writer's failure, noAudioCaptured,
    // or InterruptedRecording when audio was lost after a part was written
    // (the file stays). Every later call shares the outcome.
    QCoro::Task<AudioDocument> stop() override;
    QCoro::Task<> cancel() override;
    QString recordingFileName() const override;
    // Whether the stream has lost audio so far; any thread.
    bool hasLostAudio() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace belvane
