/*
 * Keeps the numeric code of a failed device read and writes it in decimal into a German message.
 */
#include "BelvaneAudio/soundserver/CoreAudioDeviceError.h"

namespace belvane {

CoreAudioDeviceError::CoreAudioDeviceError(std::int32_t status)
    : m_status(status)
{
}

QString CoreAudioDeviceError::description() const
{
    return QStringLiteral("PulseAudio-Geräte konnten nicht gelesen werden (Fehlercode ") + QString::number(m_status)
        + QStringLiteral(").");
}

} // namespace belvane
