/*
 * Gives the kinds of selection error their German messages. The limits of one and 30 seconds are
 * written out in the texts, so they have to change along with minimumDuration and maximumDuration
 * in TimeSelection.
 */
#include "BelvaneCore/domain/TimeSelectionError.h"

namespace belvane {

QString TimeSelectionError::description() const
{
    switch (m_kind) {
    case Kind::sourceTooShort: return QStringLiteral("Die Quelle muss mindestens eine Sekunde lang sein.");
    case Kind::nonFinite: return QStringLiteral("Die Zeitangabe ist ungültig.");
    case Kind::outOfBounds: return QStringLiteral("Die Auswahl liegt außerhalb der Audiodatei.");
    case Kind::tooShort: return QStringLiteral("Der Ausschnitt muss mindestens eine Sekunde lang sein.");
    case Kind::tooLong: return QStringLiteral("Ein Klingelton darf höchstens 30 Sekunden lang sein.");
    }
    return {};
}

} // namespace belvane
