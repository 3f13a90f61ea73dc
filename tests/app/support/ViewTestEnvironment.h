#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace belvane::test {

// Views look the same on every machine in tests: the Fusion style, its own
// light palette and the DejaVu fonts at 10 pt. Call once per test before any
// widget is made (ViewTest does it).
void useFixedViewLook();

// The fixed look with a dark palette in the colours of KDE's Breeze Dark, as
// Qt's own theme reads it from a desktop set to that scheme.
void useDarkViewLook();

// Saves what `widget` shows as a PNG under the build tree's "screenshots"
// folder and returns the path, for a person to look at.
QString saveScreenshot(QWidget* widget, const QString& name);

// Lets the event loop run until layouts and queued steps have followed a
// change, as a user would see it.
void letLayoutsFollow();
// Shows `window` at `size`, waits until it is exposed and active, then lets
// the layouts follow.
void showActive(QWidget* window, QSize size);

} // namespace belvane::test
