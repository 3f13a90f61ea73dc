/*
 * Pairs a failure kind with an optional detail text and turns both into a German message. The two
 * factories fill the detail after construction, because the public constructor takes a kind alone
 * and leaves the detail empty. Only the two kinds with a factory show their detail in the message.
 */
#include "BelvaneCore/domain/ExportError.h"

#include <utility>

namespace belvane {

ExportError::ExportError(Kind kind)
    : m_kind(kind)
{
}

ExportError ExportError::encodingFailed(QString detail)
{
    ExportError error(Kind::encodingFailed);
    error.m_detail = std::move(detail);
    return error;
}

ExportError ExportError::verificationFailed(QString detail)
{
    ExportError error(Kind::verificationFailed);
    error.m_detail = std::move(detail);
    return error;
}

QString ExportError::description() const
{
    // There is no default label, so a compiler that checks enum switches can point out a newly
    // added kind that has no message.
    switch (m_kind) {
    case Kind::encodingFailed: return QStringLiteral("Der AAC-Export ist fehlgeschlagen: ") + m_detail;
    case Kind::verificationFailed: return QStringLiteral("Der Export konnte nicht bestätigt werden: ") + m_detail;
    case Kind::selectionTooLong: return QStringLiteral("Der Export überschreitet die maximale Dauer von 30 Sekunden.");
    case Kind::selectionInvalid: return QStringLiteral("Die Auswahl kann nicht exportiert werden.");
    case Kind::destinationExtensionMismatch:
        return QStringLiteral("Die Dateiendung passt nicht zum gewählten Exportformat.");
    case Kind::symbolicLinkDestination:
        return QStringLiteral("Ein symbolischer Link kann nicht als sicheres Exportziel verwendet werden.");
    case Kind::protectedSource: return QStringLiteral("Geschützte Audioquellen können nicht exportiert werden.");
    case Kind::atomicMoveFailed: return QStringLiteral("Die fertige Datei konnte nicht sicher am Ziel abgelegt werden.");
    }
    // Reached only when the kind holds a value outside the enumerators.
    return {};
}

bool ExportError::operator==(const ExportError& other) const
{
    // The detail counts too: two encodingFailed errors with different details are unequal.
    return m_kind == other.m_kind && m_detail == other.m_detail;
}

} // namespace belvane
