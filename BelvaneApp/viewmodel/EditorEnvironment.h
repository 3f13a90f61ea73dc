#pragma once

#include "BelvaneApp/viewmodel/FileRevealer.h"
#include "BelvaneApp/viewmodel/Scheduler.h"

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <memory>

namespace belvane {

// What the view model takes at construction from its surroundings besides the
// services: the clock and sleeps, the persistent file reference that the
// recovery snapshot stores and the file manager. Empty members get the
// production defaults. The save dialog, which the window makes after the view
// model, comes in through ExportModel::setExportDestinationChooser().
struct EditorEnvironment {
    std::shared_ptr<Scheduler> scheduler;
    // Makes the bookmark of a user-chosen file; throws a described error.
    std::function<QByteArray(const QUrl&)> makeBookmark;
    // Shows the last export in the file manager.
    std::shared_ptr<FileRevealer> fileRevealer;
};

} // namespace belvane
