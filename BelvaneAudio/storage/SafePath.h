#pragma once

#include <QString>

namespace belvane {

// The one guard every writer and remover of the application's own files
// applies: the path must lie strictly below the folder it belongs to, after
// "." and ".." are removed and symbolic links are resolved in both paths. Only
// the part of a path that exists is resolved, so a file about to be created
// can be checked.
class SafePath {
public:
    SafePath() = delete;

    // Throws AppDirectoryError::Kind::unsafePath unless `path` lies inside `base`.
    static void assertDescendant(const QString& path, const QString& base);
};

} // namespace belvane
