/*
 * Fixes the application's look for widget tests and brings windows to a state in which they can be
 * measured or captured. The look is set on QApplication, so it reaches every widget and stays
 * until another call changes it; choose it before building a view.
 */
#include "tests/app/support/ViewTestEnvironment.h"
#include "tests/app/support/Wakeup.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace belvane::test {

void useFixedViewLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The palette comes from the style just set, so this line has to follow setStyle().
    QApplication::setPalette(QApplication::style()->standardPalette());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
}

void useDarkViewLook()
{
    useFixedViewLook();
    const QColor window(49, 54, 59);
    const QColor view(35, 38, 41);
    const QColor text(252, 252, 252);
    // The arguments are window text, button, light, dark, mid, text, bright text, base and window.
    QPalette dark(text, window, window.lighter(130), window.darker(160), window.darker(120), text, text, view, window);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, window);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Highlight, QColor(61, 174, 233));
    dark.setColor(QPalette::HighlightedText, text);
    dark.setColor(QPalette::Link, QColor(29, 153, 243));
    dark.setColor(QPalette::PlaceholderText, QColor(161, 169, 177));
    // The colours so far apply to the disabled group as well, so without this loop disabled text
    // would look enabled.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(110, 113, 116));
    QApplication::setPalette(dark);
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = QStringLiteral(BELVANE_TEST_HOME) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // The same name overwrites the earlier picture.
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

void letLayoutsFollow()
{
    settle();
    // Real time has to pass here for timers that settling alone may not wait for.
    QTest::qWait(30);
    settle();
}

void showActive(QWidget* window, QSize size)
{
    window->resize(size);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    // Activation is requested only once the window is on screen.
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    letLayoutsFollow();
}

} // namespace belvane::test
