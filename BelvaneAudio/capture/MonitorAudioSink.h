#pragma once

#include "BelvaneAudio/capture/MonitorCaptureStream.h"
#include "BelvaneCore/concurrency/AsyncStream.h"
#include "BelvaneCore/domain/CaptureProgress.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace belvane::audio {

// What a finished system-audio recording's file holds.
struct MonitorAudioResult {
    double duration = 0; // seconds
    double sampleRate = 0;
    std::int64_t channelCount = 0;
    // Set when audio was lost: the file holds what came before the first
    // loss, and this says why the rest is missing.
    QString lostAfter;

    bool operator==(const MonitorAudioResult&) const = default;
};

// Writes the sound of a sound-server output, as its monitor stream delivers
// it, into the CAF file of a system-audio recording, unchanged (32-bit float,
// the stream's rate and channels), reporting progress as it goes. All its
// state lives on a thread of its own; the stream hands audio over through a
// preallocated queue of 512 buffers of at most 1024 frames, so the sound
// server's thread never allocates, blocks or touches the file. A full queue or a hole in the stream
// is lost audio: nothing after the first loss is taken, what was queued before
// it is written, and the sink stops taking audio and ends its progress stream.
// The file then holds the recording up to the loss, gap-free, and finish()
// returns it with the reason for the loss (or fails when nothing came before).
//
// Times come from the frames received (the first frame is time 0). A buffer
// that starts after the maximum duration (counted in whole frames) is not
// written: the sink then stops taking audio and ends its progress stream. A
// buffer that starts exactly at the maximum is written whole; buffers are
// never cut. Progress is reported at most once per 0.04 s of audio, keeping
// the 8 newest reports.
//
// The sink ends exactly once: with a result when finish() closed the file
// (whole, or up to a loss), or with a failure, which removes the file. A
// stream that stops by itself (its output went away) ends the progress stream
// but keeps what was written: finish() then returns it.
class MonitorAudioSink : public MonitorStreamOutput {
public:
    // Called on the sink's thread before each buffer is written (tests hold the writer up with it).
    using WriteHook = std::function<void()>;

    // outputPath: the recording file, created on the first audio.
    // maximumDuration: seconds, already limited by the caller.
    MonitorAudioSink(QString outputPath, double maximumDuration, WriteHook beforeEachWrite = {});
    // Stops the sink's thread and ends the progress stream; removes nothing.
    ~MonitorAudioSink() override;
    MonitorAudioSink(const MonitorAudioSink&) = delete;
    MonitorAudioSink& operator=(const MonitorAudioSink&) = delete;

    const QString& outputPath() const;
    double maximumDuration() const;
    // The consuming side of the progress stream; the first call hands it over,
    // later calls get a stream that has already ended.
    AsyncStream<CaptureProgress> takeProgress();

    // The stream's side (see MonitorStreamOutput). prepare() allocates the queue
    // (throws PlatformError ENOMEM); a format that is not 32-bit float with a
    // rate and channels fails the sink with invalidAudioFormat at the first audio.
    void prepare(const MonitorStreamFormat& format) override;
    void deliver(const float* interleaved, std::int64_t frames) noexcept override;
    void lost() noexcept override;
    void stoppedWithError(int code) noexcept override;
    // Whether the stream lost audio; any thread (tests wait for the loss they provoke).
    bool hasLostAudio() const noexcept;

    // Waits until the sink has ended: takes no more audio, closes the file and
    // returns its result, or throws the failure (noAudioCaptured when no audio
    // came). Every caller gets the same outcome.
    QCoro::Task<MonitorAudioResult> finish();
    // Stops taking audio and, unless the sink has ended already, ends it with
    // Cancelled and removes the file. Returns once that is done; never throws.
    QCoro::Task<> cancel();

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace belvane::audio
