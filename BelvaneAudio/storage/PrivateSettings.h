#pragma once

#include <QSettings>

#include <memory>

namespace belvane {

// The program's settings file (the user's configuration folder's
// "Belvane/Belvane.conf"), made 0600 in a 0700 folder before QSettings writes
// it, whatever the umask: QSettings keeps the mode of the file it replaces.
// Throws PlatformError when the folder or the file cannot be made private.
std::unique_ptr<QSettings> openPrivateSettings();

} // namespace belvane
