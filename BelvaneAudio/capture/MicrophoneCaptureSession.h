#pragma once

#include "BelvaneAudio/storage/AppDirectories.h"
#include "BelvaneAudio/capture/CaptureDiagnostics.h"
#include "BelvaneCore/services/AudioCaptureSession.h"
#include "BelvaneCore/domain/AudioInputDevice.h"

#include <functional>
#include <memory>
#include <string>

namespace belvane {

// One recording from an input device into Recordings/input-<UUID>.caf, 32-bit
// float at the source's own rate and channel count, built on a libpulse
// record stream with its own threaded main loop (the audio thread). The
// stream's read callback copies each piece into a pooled buffer and hands it
// over through a fixed ring; the session's writer thread writes the buffers in
// order, reports progress and, every 0.1 s, turns any lost or uncopyable
// buffer into a failure: the recording keeps every captured frame or fails.
// A source that goes away ends the recording; what was recorded stays for
// stop(). When the writer cannot keep up and buffers are lost, stop() throws
// InterruptedRecording with the part recorded before the first loss. stop() first collects what the source captured before it and the
// server had not yet delivered (waiting at most about half a second).
//
// Used from one thread with an event loop (the main thread).
class MicrophoneCaptureSession : public AudioCaptureSession {
public:
    // maximumDuration in seconds, limited by RecordingSession::limitedDuration().
    // server: the sound server's address, empty for the usual one.
    MicrophoneCaptureSession(AudioInputDevice device, double maximumDuration, AppDirectories directories,
                             std::string server = {});
    ~MicrophoneCaptureSession() override;
    MicrophoneCaptureSession(const MicrophoneCaptureSession&) = delete;
    MicrophoneCaptureSession& operator=(const MicrophoneCaptureSession&) = delete;

    AudioSource source() const override;
    AsyncStream<CaptureProgress> progress() override;
    QCoro::Task<> start(std::stop_token stop) override;
    QCoro::Task<AudioDocument> stop() override;
    QCoro::Task<> cancel() override;
    QString recordingFileName() const override;

    double maximumDuration() const;
    CaptureDiagnostics diagnostics() const;
    // Before start(): runs on the writer thread before each buffer it writes,
    // for tests that slow the writer until buffers are lost.
    void setBeforeWrite(std::function<void()> hook);

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace belvane
