/*
 * Carries the code of a PulseError out of the device provider and turns it into German text when
 * asked.
 */
#include "BelvaneAudio/soundserver/SoundServerDeviceError.h"

#include "BelvaneAudio/soundserver/RefusedConnection.h"

namespace belvane {

SoundServerDeviceError::SoundServerDeviceError(std::int32_t status)
    : m_status(status)
{
}

QString SoundServerDeviceError::description() const
{
    // Checked first, so codes 1 and 6 never reach the numbered message.
    if (audio::isRefusedConnection(m_status))
        return audio::refusedConnectionText();
    return QStringLiteral("PulseAudio-Geräte konnten nicht gelesen werden (Fehlercode ") + QString::number(m_status)
        + QStringLiteral(").");
}

} // namespace belvane
