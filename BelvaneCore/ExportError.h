/*
 * Describes a failed export as a value: a kind, a detail text and a German message built from
 * them. The constructor is private, so errors start from the named factories, and only
 * encodingFailed and verificationFailed accept a detail. description() picks the message by kind
 * and appends the detail for those two alone.
 */
#pragma once

#include "BelvaneCore/BelvaneError.h"

#include <QString>

namespace belvane {

// Provisional until the domain model's export values land.
class ExportError : public BelvaneError {
public:
    enum class Kind {
        encodingFailed,
        verificationFailed,
        selectionTooLong,
        selectionInvalid,
        destinationExtensionMismatch,
        symbolicLinkDestination,
        protectedSource,
        atomicMoveFailed,
    };

    static ExportError encodingFailed(QString detail) { return ExportError(Kind::encodingFailed, std::move(detail)); }
    static ExportError verificationFailed(QString detail) { return ExportError(Kind::verificationFailed, std::move(detail)); }
    static ExportError selectionTooLong() { return ExportError(Kind::selectionTooLong, {}); }
    static ExportError selectionInvalid() { return ExportError(Kind::selectionInvalid, {}); }
    static ExportError destinationExtensionMismatch() { return ExportError(Kind::destinationExtensionMismatch, {}); }
    static ExportError symbolicLinkDestination() { return ExportError(Kind::symbolicLinkDestination, {}); }
    static ExportError protectedSource() { return ExportError(Kind::protectedSource, {}); }
    static ExportError atomicMoveFailed() { return ExportError(Kind::atomicMoveFailed, {}); }

    Kind kind() const { return m_kind; }
    QString detail() const { return m_detail; }
    QString description() const override
    {
        // There is no default case, so a compiler that checks enum switches can report a kind
        // added without a message. encodingFailed("x") gives the first text followed by x; an
        // empty detail leaves the message ending in a colon and a space.
        switch (m_kind) {
        case Kind::encodingFailed: return QStringLiteral("Der AAC-Export ist fehlgeschlagen: ") + m_detail;
        case Kind::verificationFailed: return QStringLiteral("Der Export konnte nicht bestätigt werden: ") + m_detail;
        case Kind::selectionTooLong: return QStringLiteral("Der Export überschreitet die maximale Dauer von 30 Sekunden.");
        case Kind::selectionInvalid: return QStringLiteral("Die Auswahl kann nicht exportiert werden.");
        case Kind::destinationExtensionMismatch: return QStringLiteral("Die Dateiendung passt nicht zum gewählten Exportformat.");
        case Kind::symbolicLinkDestination: return QStringLiteral("Ein symbolischer Link kann nicht als sicheres Exportziel verwendet werden.");
        case Kind::protectedSource: return QStringLiteral("Geschützte Audioquellen können nicht exportiert werden.");
        case Kind::atomicMoveFailed: return QStringLiteral("Die fertige Datei konnte nicht sicher am Ziel abgelegt werden.");
        }
        // Reached only if m_kind holds a value outside the enumerators; the result is then a null
        // QString.
        return {};
    }
    // The detail counts too: two encodingFailed errors with different details are unequal, while
    // two selectionTooLong errors match.
    bool operator==(const ExportError& other) const { return m_kind == other.m_kind && m_detail == other.m_detail; }

private:
    ExportError(Kind kind, QString detail) : m_kind(kind), m_detail(std::move(detail)) {}
    Kind m_kind;
    QString m_detail;
};

} // namespace belvane
