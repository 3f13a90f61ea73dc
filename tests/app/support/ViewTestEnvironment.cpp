#include "tests/app/support/ViewTestEnvironment.h"
#include "tests/app/support/Wakeup.h"

#include <QApplication>
#include <QDir>
#include <QFont>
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

void letLayoutsFollow()
{
    settle();
    QTest::qWait(30);
    settle();
}

void showActive(QWidget* window, QSize size)
{
    window->resize(size);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    letLayoutsFollow();
}

} // namespace belvane::test
