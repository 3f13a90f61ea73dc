/*
 * Implements the two JSON errors, whose debug text and path serve diagnosis, while description()
 * returns one fixed German sentence that depends on neither.
 */
#include "BelvaneCore/json/JsonError.h"

#include <utility>

namespace belvane::json {

DecodingError::DecodingError(Kind kind, QString debugDescription, QStringList codingPath)
    : m_kind(kind)
    , m_debugDescription(std::move(debugDescription))
    , m_codingPath(std::move(codingPath))
{
}

QString DecodingError::description() const
{
    return QStringLiteral("Die Daten konnten nicht gelesen werden, da sie nicht das korrekte Format haben.");
}

// The path counts too, so an error stops being equal to an earlier copy once prependPath() has
// added an outer key.
bool DecodingError::operator==(const DecodingError& other) const
{
    return m_kind == other.m_kind && m_debugDescription == other.m_debugDescription
        && m_codingPath == other.m_codingPath;
}

EncodingError::EncodingError(QString debugDescription, QStringList codingPath)
    : m_debugDescription(std::move(debugDescription))
    , m_codingPath(std::move(codingPath))
{
}

QString EncodingError::description() const
{
    return QStringLiteral("Die Daten konnten nicht geschrieben werden, da sie einen ungültigen Wert enthalten.");
}

// Compares text and path only; this error has no kind to tell causes apart.
bool EncodingError::operator==(const EncodingError& other) const
{
    return m_debugDescription == other.m_debugDescription && m_codingPath == other.m_codingPath;
}

} // namespace belvane::json
