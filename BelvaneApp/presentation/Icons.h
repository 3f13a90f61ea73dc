#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

namespace belvane {

// The views' symbols, by role. A role with a freedesktop icon name (the role
// is then that name, for example "media-playback-start") comes from the
// desktop's icon theme; where the theme has none, and for the program's own
// symbols, from the bundled SVG (presentation/icons/<role>.svg). Either
// is painted in one colour so it follows the palette. An unknown role gives
// an empty icon.
QIcon symbolIcon(const QString& role, const QColor& colour);
// In the application palette's text colour.
QIcon symbolIcon(const QString& role);
// As the theme or the SVG draws it, in its own colours.
QIcon symbolSource(const QString& role);

// Every role the table knows, for the tests.
QStringList symbolRoles();

} // namespace belvane
