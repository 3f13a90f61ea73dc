#pragma once

#include "BelvaneCore/concurrency/AsyncStream.h"
#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/domain/AudioSource.h"
#include "BelvaneCore/domain/CaptureProgress.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <stop_token>

namespace belvane {

// One recording from one source (implemented by MicrophoneCaptureSession and
// SystemAudioCaptureSession). A session serves exactly one recording.
class AudioCaptureSession {
public:
    virtual ~AudioCaptureSession() = default;

    virtual AudioSource source() const = 0;
    // The session's one progress stream; it ends when the capture stops, is
    // cancelled or fails. The first call hands it over; later calls get a
    // stream that has already ended.
    virtual AsyncStream<CaptureProgress> progress() = 0;
    // Returns once the capture runs; throws on failure, Cancelled when stop
    // fires while it waits (for example on the output picker).
    virtual QCoro::Task<> start(std::stop_token stop) = 0;
    // The finished recording's document; repeated stops return the same one.
    virtual QCoro::Task<AudioDocument> stop() = 0;
    // Ends the capture without a document and removes an unfinished file; never fails.
    virtual QCoro::Task<> cancel() = 0;
    // The bare name of the file in "Recordings" the capture writes, so the
    // orphan clean-up leaves it alone while the capture runs.
    virtual QString recordingFileName() const = 0;
};

} // namespace belvane
