#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

#include <QString>

#include <cstdint>

namespace belvane {

// Why a recording from a sound-server input or output's monitor failed. The
// sessions, the system-audio writer, the output picker and the session factory
// throw it; the editor shows only its description.
// Cancellation is not one of them (see Cancelled). There is no equality.
class CaptureError : public BelvaneError {
public:
    enum class Kind {
        audioWriteFailed,
        soundServer,     // the sound server refused; status holds libpulse's code
        systemAudio, // system audio cannot be recorded: no output to choose, or its monitor failed
        alreadyRunning,
        notRunning,
        deviceUnavailable,
        invalidAudioFormat,
        noAudioCaptured,
        permissionDenied,
        pickerCancelled,
        bufferCopyFailed,
        bufferOverflow,
    };

    static CaptureError audioWriteFailed(QString text);
    // The sound server refused the recording; status is its error code.
    static CaptureError soundServer(std::int32_t status);
    static CaptureError systemAudio(QString text);
    static CaptureError alreadyRunning();
    static CaptureError notRunning();
    static CaptureError deviceUnavailable();
    static CaptureError invalidAudioFormat();
    static CaptureError noAudioCaptured();
    static CaptureError permissionDenied();
    static CaptureError pickerCancelled();
    static CaptureError bufferCopyFailed();
    static CaptureError bufferOverflow();

    Kind kind() const { return m_kind; }
    // The text of audioWriteFailed and systemAudio, empty otherwise.
    const QString& text() const { return m_text; }
    // The status of soundServer, 0 otherwise.
    std::int32_t status() const { return m_status; }

    QString description() const override;

private:
    CaptureError(Kind kind, QString text, std::int32_t status);

    Kind m_kind = Kind::audioWriteFailed;
    QString m_text;
    std::int32_t m_status = 0;
};

} // namespace belvane
