/*
 * Words a failed start of playback in German, with the sound server's error number.
 */
#include "BelvaneAudio/preview/PlaybackError.h"

namespace belvane {

QString PlaybackError::description() const
{
    return QStringLiteral("Die Audiowiedergabe konnte nicht gestartet werden (Fehler %1 des Audiodienstes).").arg(m_code);
}

} // namespace belvane
