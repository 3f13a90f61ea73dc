#pragma once

#include <QHashFunctions>

namespace belvane {

// Why an operation is not available now. The enumerators stand in their fixed
// order; a hash feeds the position (noDocument 0 to unexportedChanges 6).
enum class ProjectOperationBlocker {
    noDocument,
    noSelection,
    importing,
    analyzing,
    recording,
    exporting,
    unexportedChanges,
};

inline size_t qHash(ProjectOperationBlocker blocker, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(blocker), seed);
}

} // namespace belvane
