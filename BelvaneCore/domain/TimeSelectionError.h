/*
 * An error that carries one reason for refusing a selection; it compares and hashes by that reason
 * alone.
 */
#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

#include <QHashFunctions>

namespace belvane {

// Why a selection was refused.
class TimeSelectionError : public BelvaneError {
public:
    enum class Kind { sourceTooShort, nonFinite, outOfBounds, tooShort, tooLong };

    explicit TimeSelectionError(Kind kind)
        : m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }

    QString description() const override;
    bool operator==(const TimeSelectionError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

// Hashes just what operator== compares, so equal errors hash alike; a field added to one must go
// into the other.
inline size_t qHash(const TimeSelectionError& error, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(error.kind()), seed);
}

} // namespace belvane
