/*
 * Maps each reason for refusing a file to the German sentence shown to the user. Only the
 * unsupported format carries extra data, the extension, which description() builds into its text
 * and which counts for equality.
 */
#include "BelvaneCore/domain/AudioDocumentError.h"

#include <utility>

namespace belvane {

AudioDocumentError::AudioDocumentError(Kind kind)
    : m_kind(kind)
{
}

// Use this rather than the public constructor for this kind, since the constructor leaves the
// extension empty. "ogg" gives a text starting "Das Format .ogg"; the dot comes from the text.
AudioDocumentError AudioDocumentError::unsupportedFormat(QString extension)
{
    AudioDocumentError error(Kind::unsupportedFormat);
    error.m_extension = std::move(extension);
    return error;
}

QString AudioDocumentError::description() const
{
    switch (m_kind) {
    case Kind::unsupportedFormat:
        return QStringLiteral("Das Format .") + m_extension
            + QStringLiteral(" wird nicht unterstützt. Verwende MP3, M4A, WAV, AIFF oder CAF.");
    case Kind::unreadable: return QStringLiteral("Die Audiodatei kann nicht gelesen oder decodiert werden.");
    case Kind::protectedContent: return QStringLiteral("Geschützte Audiodateien können nicht verarbeitet werden.");
    case Kind::invalidDuration: return QStringLiteral("Die Audiodatei enthält keine verwendbare Audiospur.");
    case Kind::symbolicLinkRejected:
        return QStringLiteral("Symbolische Verknüpfungen werden aus Sicherheitsgründen nicht geöffnet.");
    case Kind::outsideUserSelection: return QStringLiteral("Auf die gewählte Datei konnte nicht sicher zugegriffen werden.");
    }
    // Reached only by a value outside the enumerators. Without a default label the compiler can
    // warn when a new kind has no text.
    return {};
}

bool AudioDocumentError::operator==(const AudioDocumentError& other) const
{
    return m_kind == other.m_kind && m_extension == other.m_extension;
}

} // namespace belvane
