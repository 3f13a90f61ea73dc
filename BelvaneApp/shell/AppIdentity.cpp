/*
 * Supplies the fixed desktop-entry and icon names and hands both to Qt, with the bundled SVG as
 * the fallback when the theme lacks the icon.
 */
#include "BelvaneApp/shell/AppIdentity.h"

#include <QApplication>
#include <QIcon>

namespace belvane {

QString desktopEntryName()
{
    return QStringLiteral("de.quillmark.Belvane");
}

QString applicationIconName()
{
    return QStringLiteral("belvane");
}

void applyDesktopIdentity()
{
    QGuiApplication::setDesktopFileName(desktopEntryName());
    QApplication::setWindowIcon(QIcon::fromTheme(applicationIconName(), QIcon(QStringLiteral(":/desktop/belvane.svg"))));
}

} // namespace belvane
