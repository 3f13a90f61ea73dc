#pragma once

#include <QString>

namespace belvane {

// What ties the program's windows to its desktop entry: the entry's name
// (its file name without ".desktop") and the icon the entry names.
QString desktopEntryName();
QString applicationIconName();

// Sets both on the running application: the icon from the desktop's theme,
// or the program's own copy where the theme has none (not installed yet).
void applyDesktopIdentity();

} // namespace belvane
