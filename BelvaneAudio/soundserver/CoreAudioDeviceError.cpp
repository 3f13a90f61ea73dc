/*
 * Keeps a libpulse status and words it in German on request, as advice or as a numbered failure.
 */
#include "BelvaneAudio/soundserver/CoreAudioDeviceError.h"

#include "BelvaneAudio/soundserver/RefusedConnection.h"

namespace belvane {

CoreAudioDeviceError::CoreAudioDeviceError(std::int32_t status)
    : m_status(status)
{
}

QString CoreAudioDeviceError::description() const
{
    if (audio::isRefusedConnection(m_status))
        return audio::refusedConnectionText();
    // Status 8 (PA_ERR_TIMEOUT) is no refusal, so it ends in "(Fehlercode 8)".
    return QStringLiteral("PulseAudio-Geräte konnten nicht gelesen werden (Fehlercode ") + QString::number(m_status)
        + QStringLiteral(").");
}

} // namespace belvane
