#pragma once

#include "BelvaneApp/Scheduler.h"
#include "BelvaneApp/SecurityScopedFileAccess.h"

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <memory>

namespace belvane {

// What the view model takes from its surroundings besides the services: the
// clock and sleeps, the file-access scope, and the persistent file reference
// that the recovery snapshot stores. Empty members get the production defaults.
struct EditorEnvironment {
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<SecurityScope> securityScope;
    // Makes the bookmark of a user-chosen file; throws a described error.
    std::function<QByteArray(const QUrl&)> makeBookmark;
};

} // namespace belvane
