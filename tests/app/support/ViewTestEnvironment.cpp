/*
 * Styles the whole application rather than single widgets, so the fixed look holds for everything
 * drawn later in the same process, and turns a widget's current rendering into a picture file.
 */
#include "tests/app/support/ViewTestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace belvane::test {

void useFixedViewLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Must follow setStyle(): style() has to return the new style already, or the palette would
    // come from the previous one.
    QApplication::setPalette(QApplication::style()->standardPalette());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = QStringLiteral(BELVANE_TEST_HOME) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

} // namespace belvane::test
