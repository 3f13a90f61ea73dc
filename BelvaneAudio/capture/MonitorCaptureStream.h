#pragma once

#include "BelvaneAudio/soundserver/PulseHandles.h"
#include "BelvaneAudio/capture/SystemAudioTarget.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace belvane::audio {

// The sample format a stream delivers, as the server settled it.
struct MonitorStreamFormat {
    bool isFloat32 = false;
    double sampleRate = 0;
    int channelCount = 0;

    bool operator==(const MonitorStreamFormat&) const = default;
};

// Where a monitor stream's audio goes (the sink of a system-audio recording).
// prepare() runs on the thread that starts the stream, before any audio. The
// other three run on the sound server's thread with its lock held: they must
// not block, allocate or throw.
class MonitorStreamOutput {
public:
    virtual ~MonitorStreamOutput() = default;

    // May throw; the start then fails with that error.
    virtual void prepare(const MonitorStreamFormat& format) = 0;
    // `frames` interleaved frames in the prepared format, in order, without gaps.
    virtual void deliver(const float* interleaved, std::int64_t frames) noexcept = 0;
    // Audio was lost between two deliveries.
    virtual void lost() noexcept = 0;
    // The stream ended by itself (its device went away, the server is gone);
    // `code` is the server's error code. Called at most once.
    virtual void stoppedWithError(int code) noexcept = 0;
};

// A libpulse record stream on the monitor source of an output device: the
// sound of everything that device plays, for a system-audio recording. It runs
// on a connection of its own (one main loop thread per recording), so nothing
// else ever delays it.
//
// The stream asks for 32-bit float stereo at 48 kHz (the server converts from
// the sink's own format), never follows a move to another device (a vanished
// output fails the stream instead of silently recording the next one) and
// uses small fragments, so audio arrives steadily and little is left on the
// server at the stop.
//
// start() and stop() block up to their timeout; call them from one thread at
// a time and never from the main loop's thread. The destructor stops at once.
class MonitorCaptureStream {
public:
    struct Configuration {
        pa_sample_spec sampleSpec{};
        std::string sourceName;
        pa_stream_flags_t flags = PA_STREAM_NOFLAGS;
        // Bytes per fragment the server sends at most.
        std::uint32_t fragmentBytes = 0;
    };

    static Configuration configurationFor(const SystemAudioTarget& target);

    // server: the sound server's address, empty for the one PULSE_SERVER or
    // the client configuration names. `output` must outlive the stream.
    MonitorCaptureStream(const SystemAudioTarget& target, MonitorStreamOutput& output, std::string server = {});
    ~MonitorCaptureStream();
    MonitorCaptureStream(const MonitorCaptureStream&) = delete;
    MonitorCaptureStream& operator=(const MonitorCaptureStream&) = delete;

    const Configuration& configuration() const;

    // Connects, prepares the output and starts delivering. Throws
    // CaptureError::soundServer with the server's code, or what prepare() threw.
    void start(std::chrono::milliseconds timeout);
    // Pauses the stream on the server, then disconnects it. A stream that has
    // already ended stops without error. Throws CaptureError::soundServer.
    void stop(std::chrono::milliseconds timeout);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace belvane::audio
