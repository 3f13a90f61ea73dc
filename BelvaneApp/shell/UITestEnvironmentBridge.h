#pragma once

class QWidget;

namespace belvane {

// The hooks automated UI tests could use to change the window's look (colour
// scheme, text size, animations) are all off: under "--ui-testing" the window
// looks and moves exactly as it does for a user, and the flag only moves the
// working folders.
inline void applyUITestEnvironment(QWidget*)
{
}

} // namespace belvane
