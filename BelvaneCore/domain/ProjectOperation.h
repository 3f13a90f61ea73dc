#pragma once

#include "BelvaneCore/domain/RawValue.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

namespace belvane {

// The user operations whose availability the editor computes. The raw value of
// exportAudio is "export" (the case name is a C++ keyword).
enum class ProjectOperation {
    importFile,
    dropFile,
    clearProject,
    startRecording,
    exportAudio,
};

QString toRaw(ProjectOperation operation);
template <>
std::optional<ProjectOperation> fromRaw<ProjectOperation>(QStringView raw);
template <>
std::span<const ProjectOperation> allCases<ProjectOperation>();

inline size_t qHash(ProjectOperation operation, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(operation), seed);
}

} // namespace belvane
