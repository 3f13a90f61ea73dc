/*
 * Words two failures to open the sound settings, told apart by whether a program name is stored.
 */
#include "BelvaneAudio/soundserver/SoundSettingsError.h"

namespace belvane {

SoundSettingsError::SoundSettingsError(QString program)
    : m_program(std::move(program))
{
}

QString SoundSettingsError::description() const
{
    // The default argument leads here; without this branch the quotation marks below would enclose
    // nothing.
    if (m_program.isEmpty())
        return QStringLiteral("Auf diesem Computer ist kein Programm für die Toneinstellungen installiert, etwa "
                              "pavucontrol. Öffne die Toneinstellungen deiner Arbeitsumgebung selbst.");
    return QStringLiteral("Die Toneinstellungen („%1“) ließen sich nicht starten.").arg(m_program);
}

} // namespace belvane
