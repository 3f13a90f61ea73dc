#pragma once

#include <QUuid>

#include <cstdint>

namespace belvane {

// One state of the project: its document and the export revision at that
// moment. A result that arrives after a wait is dropped when the token differs.
struct ProjectRevisionToken {
    QUuid documentID;
    std::int64_t exportRevision;

    ProjectRevisionToken(QUuid documentID, std::int64_t exportRevision)
        : documentID(documentID)
        , exportRevision(exportRevision)
    {
    }

    bool operator==(const ProjectRevisionToken&) const = default;
};

} // namespace belvane
