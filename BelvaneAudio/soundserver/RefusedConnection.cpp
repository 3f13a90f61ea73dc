/*
 * Separates refused connections from other libpulse failures and supplies their shared German
 * text.
 */
#include "BelvaneAudio/soundserver/RefusedConnection.h"

#include <pulse/def.h>

namespace belvane::audio {

bool isRefusedConnection(std::int32_t code)
{
    // Unlike isRefusal in SystemPermissionService.cpp, this leaves out PA_ERR_AUTHKEY.
    return code == PA_ERR_CONNECTIONREFUSED || code == PA_ERR_ACCESS;
}

QString refusedConnectionText()
{
    return QStringLiteral("Der Soundserver hat die Verbindung abgelehnt. Starte den Soundserver oder melde dich als "
                          "der Benutzer an, der ihn ausführt.");
}

} // namespace belvane::audio
