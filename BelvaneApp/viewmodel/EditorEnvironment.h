#pragma once

#include "BelvaneApp/viewmodel/ExportDestinationChooser.h"
#include "BelvaneApp/viewmodel/FileRevealer.h"
#include "BelvaneApp/viewmodel/Scheduler.h"
#include "BelvaneApp/viewmodel/SecurityScopedFileAccess.h"

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <memory>

namespace belvane {

// What the view model takes from its surroundings besides the services: the
// clock and sleeps, the file-access scope, the persistent file reference
// that the recovery snapshot stores, the file manager and the save panel.
// Empty members get the production defaults (no save panel until the window
// gives one).
struct EditorEnvironment {
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<SecurityScope> securityScope;
    // Makes the bookmark of a user-chosen file; throws a described error.
    std::function<QByteArray(const QUrl&)> makeBookmark;
    // Shows the last export in the file manager.
    std::shared_ptr<FileRevealer> fileRevealer;
    // The save panel; without one, an export that must ask for its
    // destination does not start.
    std::shared_ptr<ExportDestinationChooser> destinationChooser;
};

} // namespace belvane
