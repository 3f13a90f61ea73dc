#pragma once

#include <cstdint>

namespace belvane {

// The project's revision counters. currentRevision counts changes to what an
// export produces, sessionRevision changes that only matter to the session
// (the loop switch). The counters wrap instead of overflowing.
struct DirtyState {
    std::int64_t lastPersistedRevision;
    std::int64_t currentRevision;
    std::int64_t sessionRevision;

    DirtyState(std::int64_t lastPersistedRevision, std::int64_t currentRevision,
               std::int64_t sessionRevision);

    bool isDirty() const;
    void markChanged();
    void markSessionChanged();
    void markPersisted();
    void reset();

    bool operator==(const DirtyState&) const = default;
};

} // namespace belvane
