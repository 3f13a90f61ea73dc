#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

namespace belvane {

// Why a recovery snapshot cannot be turned back into a project.
class RecoveryError : public BelvaneError {
public:
    enum class Kind {
        // The recording name is not a bare file name in "Recordings".
        invalidPath,
        // The user's file was moved or replaced since the snapshot was made.
        staleBookmark,
        // The snapshot names neither a recording nor a file.
        missingSource,
    };

    explicit RecoveryError(Kind kind)
        : m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }
    QString description() const override;
    bool operator==(const RecoveryError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

} // namespace belvane
