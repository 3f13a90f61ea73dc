/*
 * Holds either a blocker or the available state in a variant, so an available operation cannot
 * carry a blocker. Callers build a value through the two factories or from a case directly, then
 * ask isAvailable or blocker.
 */
#pragma once

#include "BelvaneCore/domain/ProjectOperationBlocker.h"

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace belvane {

// Whether an operation can run now: blocked by one blocker, or available.
struct ProjectOperationAvailability {
    struct Blocked {
        ProjectOperationBlocker blocker;
        bool operator==(const Blocked&) const = default;
    };
    struct Available {
        bool operator==(const Available&) const = default;
    };
    using Value = std::variant<Blocked, Available>;

    Value value;

    // Deliberately not explicit: the factories below return a bare Blocked or Available and rely
    // on this conversion.
    template <typename Case>
        requires std::is_constructible_v<Value, Case>
    ProjectOperationAvailability(Case c)
        : value(std::move(c))
    {
    }

    static ProjectOperationAvailability blocked(ProjectOperationBlocker blocker)
    {
        return Blocked { blocker };
    }
    static ProjectOperationAvailability available() { return Available {}; }

    bool isAvailable() const { return std::holds_alternative<Available>(value); }
    std::optional<ProjectOperationBlocker> blocker() const
    {
        // get_if gives a null pointer when the value is Available, which leads to nullopt.
        if (const auto* b = std::get_if<Blocked>(&value))
            return b->blocker;
        return std::nullopt;
    }

    bool operator==(const ProjectOperationAvailability&) const = default;
};

} // namespace belvane
