// The failure screen names the reason as plain text, or says that it is unknown.

#include "BelvaneApp/shell/StartupFailureView.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace belvane::test {
namespace {

TEST(StartupFailureView, ShowsTheReasonAsPlainTextOrSaysItIsUnknown)
{
    useFixedViewLook();
    struct Row { QString message; QString shown; };
    // The first row carries tags inside a path and must come out character for character. The
    // second has a null message and must show the fallback text instead.
    for (const Row& row : {Row{QStringLiteral("Ein Teil des Pfads „/tmp/<b>x</b>“ ist kein Ordner."),
                               QStringLiteral("Ein Teil des Pfads „/tmp/<b>x</b>“ ist kein Ordner.")},
                           Row{QString(), QStringLiteral("Unbekannter Startfehler")}}) {
        StartupFailureView view(row.message);
        // The labels are found by object name, so renaming one in the view makes the lookup null
        // and stops the test at the assertion.
        auto* title = view.findChild<QLabel*>(QStringLiteral("startup.failure.title"));
        auto* message = view.findChild<QLabel*>(QStringLiteral("startup.failure.message"));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("Belvane konnte nicht starten"));
        EXPECT_EQ(message->text(), row.shown);
        EXPECT_EQ(message->textFormat(), Qt::PlainText) << "a path may hold markup";
        // Read without showing the view, so the minimum size must be set by its constructor.
        EXPECT_GE(view.minimumSize().width(), 620);
        EXPECT_GE(view.minimumSize().height(), 420);
    }
}

} // namespace
} // namespace belvane::test
