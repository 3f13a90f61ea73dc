/*
 * Gives each kind of recovery failure its German message.
 */
#include "BelvaneApp/viewmodel/RecoveryError.h"

namespace belvane {

QString RecoveryError::description() const
{
    switch (m_kind) {
    case Kind::invalidPath:
        return QStringLiteral("Der temporäre Aufnahmepfad ist ungültig.");
    case Kind::staleBookmark:
        return QStringLiteral("Die ursprüngliche Datei wurde verschoben. Bitte wähle sie erneut aus.");
    case Kind::missingSource:
        return QStringLiteral("Die ursprüngliche Audioquelle fehlt.");
    }
    // Reached only by a value outside the enum; without a default label, compilers can warn when a
    // new kind lacks a text.
    return {};
}

} // namespace belvane
