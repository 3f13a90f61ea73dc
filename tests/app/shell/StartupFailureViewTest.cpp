// The failure screen names the reason as plain text, or says that it is
// unknown; its window opens at the editor window's default size.

#include "BelvaneApp/shell/StartupFailureView.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace belvane::test {
namespace {

TEST(StartupFailureView, ShowsTheReasonAsPlainTextOrSaysItIsUnknown)
{
    // Style and font decide the size hints, so they are fixed before the first widget is built.
    useFixedViewLook();
    struct Row { QString message; QString shown; };
    // The tags in the first row would vanish from the screen if the label read them as rich text.
    // The second row passes a null string, for which the fallback sentence must appear.
    for (const Row& row : {Row{QStringLiteral("Ein Teil des Pfads „/tmp/<b>x</b>“ ist kein Ordner."),
                               QStringLiteral("Ein Teil des Pfads „/tmp/<b>x</b>“ ist kein Ordner.")},
                           Row{QString(), QStringLiteral("Unbekannter Startfehler")}}) {
        StartupFailureView view(row.message);
        auto* title = view.findChild<QLabel*>(QStringLiteral("startup.failure.title"));
        auto* message = view.findChild<QLabel*>(QStringLiteral("startup.failure.message"));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("Belvane konnte nicht starten"));
        EXPECT_EQ(message->text(), row.shown);
        // text() gives back the string as it was set, tags included, whatever the format, so the
        // comparison above cannot tell how the label draws it.
        EXPECT_EQ(message->textFormat(), Qt::PlainText) << "a path may hold markup";
        EXPECT_GE(view.minimumSize().width(), 620);
        EXPECT_GE(view.minimumSize().height(), 420);
    }
}

TEST(StartupFailureView, ItsWindowOpensAtTheEditorWindowsDefaultSize)
{
    useFixedViewLook();
    const std::unique_ptr<QMainWindow> window = StartupFailureView::makeWindow(QStringLiteral("Kein Ordner."));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // An exposed window may still have resize and layout events pending; the wait runs the event
    // loop before the size is read.
    QTest::qWait(30);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Belvane"));
    EXPECT_EQ(window->size(), QSize(1080, 720));
    auto* message = window->findChild<QLabel*>(QStringLiteral("startup.failure.message"));
    ASSERT_NE(message, nullptr);
    // isVisible() holds only if each parent up to the window is shown as well.
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Kein Ordner."));
}

} // namespace
} // namespace belvane::test
