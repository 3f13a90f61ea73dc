/*
 * Builds every capture error through one private constructor and turns each into a German
 * sentence. The named makers decide which fields are filled: a text goes only with
 * audioWriteFailed and systemAudio, a status only with soundServer, and the others leave the text
 * empty and the status 0. description() picks its sentence by kind, for soundServer also by
 * status, and appends the text or the number where there is one.
 */
#include "BelvaneAudio/capture/CaptureError.h"

#include "BelvaneAudio/soundserver/RefusedConnection.h"

#include <utility>

namespace belvane {

CaptureError::CaptureError(Kind kind, QString text, std::int32_t status)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_status(status)
{
}

CaptureError CaptureError::audioWriteFailed(QString text)
{
    return CaptureError(Kind::audioWriteFailed, std::move(text), 0);
}

// The status is kept as given, because description() decides by its value between two sentences.
CaptureError CaptureError::soundServer(std::int32_t status)
{
    return CaptureError(Kind::soundServer, {}, status);
}

CaptureError CaptureError::systemAudio(QString text)
{
    return CaptureError(Kind::systemAudio, std::move(text), 0);
}

CaptureError CaptureError::alreadyRunning() { return CaptureError(Kind::alreadyRunning, {}, 0); }
CaptureError CaptureError::notRunning() { return CaptureError(Kind::notRunning, {}, 0); }
// Carries no status: where a server code is mapped to this kind, as serverRefusal() does for
// PA_ERR_NOENTITY, the code itself is lost.
CaptureError CaptureError::deviceUnavailable() { return CaptureError(Kind::deviceUnavailable, {}, 0); }
CaptureError CaptureError::invalidAudioFormat() { return CaptureError(Kind::invalidAudioFormat, {}, 0); }
CaptureError CaptureError::noAudioCaptured() { return CaptureError(Kind::noAudioCaptured, {}, 0); }
CaptureError CaptureError::permissionDenied() { return CaptureError(Kind::permissionDenied, {}, 0); }
CaptureError CaptureError::pickerCancelled() { return CaptureError(Kind::pickerCancelled, {}, 0); }
CaptureError CaptureError::bufferCopyFailed() { return CaptureError(Kind::bufferCopyFailed, {}, 0); }
CaptureError CaptureError::bufferOverflow() { return CaptureError(Kind::bufferOverflow, {}, 0); }

QString CaptureError::description() const
{
    // There is no default case, so a compiler that checks enum switches can point out a new Kind
    // that has no sentence yet.
    switch (m_kind) {
    case Kind::audioWriteFailed:
        return QStringLiteral("Ein Audiobuffer konnte nicht gespeichert werden: ") + m_text;
    case Kind::soundServer:
        // A refused connection gets its own sentence, without the number. A status of 7 that
        // isRefusedConnection() does not accept ends the sentence in "(Fehlercode 7).".
        if (audio::isRefusedConnection(m_status))
            return audio::refusedConnectionText();
        // The code is the sound server's (PulseAudio, also under PipeWire).
        return QStringLiteral("PulseAudio hat die Aufnahme abgelehnt (Fehlercode ") + QString::number(m_status)
            + QStringLiteral(").");
    case Kind::systemAudio:
        return QStringLiteral("Systemaudio konnte nicht aufgenommen werden: ") + m_text;
    case Kind::alreadyRunning:
        return QStringLiteral("Es läuft bereits eine Aufnahme.");
    case Kind::notRunning:
        return QStringLiteral("Es läuft keine Aufnahme.");
    case Kind::deviceUnavailable:
        return QStringLiteral("Das gewählte Audioeingabegerät ist nicht mehr verfügbar.");
    case Kind::invalidAudioFormat:
        return QStringLiteral("Das Eingabegerät liefert kein unterstütztes Audioformat.");
    case Kind::noAudioCaptured:
        return QStringLiteral("Es wurde kein hörbares Audiomaterial aufgezeichnet.");
    case Kind::permissionDenied:
        return QStringLiteral("Die benötigte Aufnahmefreigabe wurde nicht erteilt.");
    case Kind::pickerCancelled:
        return QStringLiteral("Die Systemaudio-Auswahl wurde abgebrochen.");
    case Kind::bufferCopyFailed:
        return QStringLiteral("Ein Audiobuffer konnte nicht sicher übernommen werden.");
    case Kind::bufferOverflow:
        return QStringLiteral("Die Audioaufnahme konnte die eingehenden Buffer nicht verlustfrei verarbeiten.");
    }
    // Reached only if m_kind holds none of the listed values; the result is then a null string.
    return {};
}

} // namespace belvane
