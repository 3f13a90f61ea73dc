/*
 * Turns the kind of a start-up failure, with its folder and system detail, into the German
 * sentence shown to the user.
 */
#include "BelvaneApp/shell/StartupError.h"

#include <utility>

namespace belvane {

StartupError::StartupError(Kind kind, QString path, QString detail)
    : m_kind(kind)
    , m_path(std::move(path))
    , m_detail(std::move(detail))
{
}

QString StartupError::description() const
{
    switch (m_kind) {
    case Kind::unsafeWorkingFolder:
        return QStringLiteral("Der Arbeitsordner „%1“ ist kein eigener Ordner dieses Benutzers. "
                              "Entferne ihn oder starte Belvane mit einem anderen temporären Ordner.")
            .arg(m_path);
    case Kind::alreadyRunning:
        return QStringLiteral("Belvane läuft bereits. Beende das laufende Belvane, bevor du es erneut startest.");
    case Kind::lockUnavailable:
        // One arg() call fills both places, so a "%2" inside the path is not mistaken for the
        // second place.
        return QStringLiteral("Der Ordner „%1“ konnte nicht für Belvane reserviert werden. %2").arg(m_path, m_detail);
    }
    return {};
}

} // namespace belvane
