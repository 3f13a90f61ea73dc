#include "BelvaneAudio/soundserver/CoreAudioDeviceError.h"

#include <pulse/def.h>

namespace belvane {

CoreAudioDeviceError::CoreAudioDeviceError(std::int32_t status)
    : m_status(status)
{
}

QString CoreAudioDeviceError::description() const
{
    // No server listening, or one of another user that turns us away: the
    // user can do something about both, and a code number tells them nothing.
    if (m_status == PA_ERR_CONNECTIONREFUSED || m_status == PA_ERR_ACCESS)
        return QStringLiteral("Der Soundserver hat die Verbindung abgelehnt. Starte den Soundserver oder melde dich "
                              "als der Benutzer an, der ihn ausführt.");
    return QStringLiteral("PulseAudio-Geräte konnten nicht gelesen werden (Fehlercode ") + QString::number(m_status)
        + QStringLiteral(").");
}

} // namespace belvane
