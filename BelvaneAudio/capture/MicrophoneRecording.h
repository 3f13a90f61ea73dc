#pragma once

#include "BelvaneAudio/capture/CafFileWriter.h"
#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneAudio/capture/MicrophoneTap.h"
#include "BelvaneAudio/soundserver/PulseConnection.h"
#include "BelvaneCore/concurrency/AsyncStream.h"
#include "BelvaneCore/domain/AudioInputDevice.h"
#include "BelvaneCore/domain/CaptureProgress.h"
#include "BelvaneCore/domain/RecordingSession.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace belvane::audio {

// The running part of one microphone recording: the record stream on its own
// main loop, the tap's context, the file and the writer thread. Made and
// destroyed off the audio thread; the tap and the stream's callbacks reach it
// only through raw pointers that end with the stream.
class MicrophoneRecording {
public:
    struct Setup {
        AudioInputDevice device;
        double maximumDuration = RecordingSession::longestDuration;
        QString path;
        std::string server;
        AsyncStream<CaptureProgress>::Continuation progress;
        // Runs on the writer thread before each buffer it writes; a test
        // slows the writer with it until the tap must drop.
        std::function<void()> beforeWrite;
    };

    // Blocking: connects, opens the stream on the device, creates the file
    // and the pool, starts the writer and then the stream. Throws CaptureError,
    // the file's PlatformError or the path guard's error; leaves no file
    // behind when it throws after creating one.
    explicit MicrophoneRecording(Setup setup);
    // Ends everything without finishing the file (it stays on disk).
    ~MicrophoneRecording();
    MicrophoneRecording(const MicrophoneRecording&) = delete;
    MicrophoneRecording& operator=(const MicrophoneRecording&) = delete;

    // Blocking, for a stop: keeps reading until the frames the server had
    // captured by now have arrived (at most about half a second), and hands
    // over nothing captured later. Any thread but the loop's.
    void collectCaptured();
    // Stops the stream and ends the hand-over; the writer still writes what
    // is queued unless discard() was called. Any thread but the loop's.
    void endCapture();
    // Queued buffers are dropped unwritten from now on.
    void discard() { m_discard = true; }
    // Blocking: waits until the writer has written (or dropped) everything.
    void joinWriter();

    struct FinishedFile {
        double duration = 0;
        double sampleRate = 0;
        int channelCount = 0;
        // Set when buffers were lost: the file holds what came before the
        // first loss, and this is why the rest is missing.
        std::optional<CaptureError> lostAfter;
    };
    // Blocking, after joinWriter(): closes the file, checks the counters,
    // reads the file back. Throws CaptureError after removing the file, or
    // the reader's error leaving it; after a loss with frames written before
    // it, the file stays and its FinishedFile says so.
    FinishedFile finish();

    CaptureDiagnostics diagnostics() const { return m_tap.diagnostics.value(); }
    std::int64_t maximumFrames() const { return m_maximumFrames; }

private:
    void open();
    void writerLoop();
    void writeBuffer(const PCMBufferBox& box);
    void checkCounters();
    void reachMaximum();
    void fail(const CaptureError& error);
    void overflow();
    void teardownStream();
    std::int64_t capturedFrames(PulseConnection::Lock& lock);

    static void onRead(pa_stream* stream, std::size_t length, void* userdata) noexcept;
    static void onStreamState(pa_stream* stream, void* userdata) noexcept;

    Setup m_setup;
    PulseConnection m_connection;
    PulseStreamHandle m_stream; // guarded by the loop's lock
    // Frames read from the stream, and the last one to hand over once a stop
    // was noted (-1 before); guarded by the loop's lock.
    std::int64_t m_framesRead = 0;
    std::int64_t m_stopFrame = -1;
    std::optional<std::chrono::steady_clock::time_point> m_lastDelivery;
    std::unique_ptr<PCMBufferPool> m_pool;
    TapContext m_tap;
    std::unique_ptr<CafFileWriter> m_file;
    double m_rate = 0;
    int m_channels = 0;
    std::int64_t m_maximumFrames = 0;
    std::atomic<bool> m_discard = false;
    std::atomic<bool> m_sourceLost = false;
    // The writer thread's own; read by others only after joinWriter().
    std::int64_t m_framesWritten = 0;
    double m_lastProgressTime = 0;
    bool m_accepting = true;
    std::optional<CaptureError> m_failure;
    std::thread m_writer;
};

} // namespace belvane::audio
