#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace belvane {

// The views' symbols, bundled as SVG files (presentation/icons/<name>.svg,
// named like the symbol, for example "play.fill") and painted in one colour so
// they follow the palette. An unknown name gives an empty icon.
QIcon symbolIcon(const QString& name, const QColor& colour);
// In the application palette's text colour.
QIcon symbolIcon(const QString& name);

} // namespace belvane
