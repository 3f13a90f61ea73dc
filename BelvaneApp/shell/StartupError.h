#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

#include <QString>

namespace belvane {

// Why the program's own start stopped before a view model existed, beyond
// the folder errors of AppDirectories.
class StartupError : public BelvaneError {
public:
    enum class Kind {
        // A working folder under the shared temporary folder that is a link,
        // not a folder, or belongs to another user.
        unsafeWorkingFolder,
        // Another running Belvane owns the folders.
        alreadyRunning,
        // The lock file in the base folder could not be opened or locked.
        lockUnavailable,
    };

    // path: the folder concerned; detail: the system's German text, for lockUnavailable.
    StartupError(Kind kind, QString path, QString detail = {});

    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    QString description() const override;

private:
    Kind m_kind = Kind::alreadyRunning;
    QString m_path;
    QString m_detail;
};

} // namespace belvane
