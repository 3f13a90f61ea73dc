/*
 * Applies the desktop identity and checks that a shown window draws the icon. The application's
 * desktop file name and icon name must then match the installed desktop entry. The window icon is
 * shared by the whole process, so it is saved first and restored last.
 */
#include "BelvaneApp/shell/AppIdentity.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace belvane {
namespace {

TEST(AppIdentity, WindowsCarryTheProgramsIconAndItsDesktopEntry)
{
    const QIcon before = QApplication::windowIcon();
    applyDesktopIdentity();

    QMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(window.windowIcon().isNull());
    // A QIcon can be non-null and still deliver no pixmap.
    EXPECT_FALSE(window.windowIcon().pixmap(48, 48).isNull()) << "the icon draws";
    // The desktop finds the entry by this name; it must be the installed file's.
    EXPECT_EQ(QGuiApplication::desktopFileName(), QFileInfo(QStringLiteral(BELVANE_DESKTOP_ENTRY)).completeBaseName());
    QFile entry(QStringLiteral(BELVANE_DESKTOP_ENTRY));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')).contains(QStringLiteral("Icon=") + applicationIconName()));

    QApplication::setWindowIcon(before);
}

} // namespace
} // namespace belvane
