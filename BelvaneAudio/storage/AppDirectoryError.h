/*
 * Gives a refused path an error type of its own that carries only a kind; two errors are equal
 * when their kinds are.
 */
#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

namespace belvane {

// The path guard's one refusal.
class AppDirectoryError : public BelvaneError {
public:
    enum class Kind { unsafePath };

    explicit AppDirectoryError(Kind kind = Kind::unsafePath)
        : m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }
    QString description() const override;
    bool operator==(const AppDirectoryError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind = Kind::unsafePath;
};

} // namespace belvane
