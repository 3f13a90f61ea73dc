/*
 * Converts project operations to and from raw text and lists them in a fixed order. fromRaw walks
 * allCases and compares toRaw texts, so "export" yields exportAudio while "exportAudio" yields
 * nothing.
 */
#include "BelvaneCore/domain/ProjectOperation.h"

#include <array>

namespace belvane {

QString toRaw(ProjectOperation operation)
{
    switch (operation) {
    case ProjectOperation::importFile:
        return QStringLiteral("importFile");
    case ProjectOperation::dropFile:
        return QStringLiteral("dropFile");
    case ProjectOperation::clearProject:
        return QStringLiteral("clearProject");
    case ProjectOperation::startRecording:
        return QStringLiteral("startRecording");
    case ProjectOperation::exportAudio:
        return QStringLiteral("export");
    }
    return {};
}

template <>
std::optional<ProjectOperation> fromRaw<ProjectOperation>(QStringView raw)
{
    for (ProjectOperation operation : allCases<ProjectOperation>()) {
        if (raw == toRaw(operation))
            return operation;
    }
    return std::nullopt;
}

template <>
std::span<const ProjectOperation> allCases<ProjectOperation>()
{
    // The span returned below does not own its elements, so the array must outlive the call. An
    // operation missing here would also be unknown to fromRaw.
    static constexpr std::array<ProjectOperation, 5> all {
        ProjectOperation::importFile,     ProjectOperation::dropFile,
        ProjectOperation::clearProject,   ProjectOperation::startRecording,
        ProjectOperation::exportAudio,
    };
    return all;
}

} // namespace belvane
