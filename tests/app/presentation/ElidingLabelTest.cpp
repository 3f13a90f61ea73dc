#include "BelvaneApp/presentation/ElidingLabel.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace belvane {
namespace {

// One label for a title on one line and a detail on two: what it shows is
// what it reads out by default, the full text stays, and the last shown line
// ends in "…" exactly when the text does not fit.
TEST(ElidingLabel, showsAtMostItsLinesAndEndsTheLastInAnEllipsisWhenTheTextDoesNotFit)
{
    test::useFixedViewLook();
    const QString longText = QStringLiteral("Ein sehr langer Name für einen Klingelton aus dem Urlaub am Meer.m4r");
    struct Row { const char* name; int lines; int width; QString text; int shownLines; bool elided; };
    const Row rows[] = {
        {"one line, fits", 1, 900, QStringLiteral("Klingelton.m4r"), 1, false},
        {"one line, too long", 1, 120, longText, 1, true},
        {"two lines, fits on one", 2, 900, longText, 1, false},
        {"two lines, wraps once", 2, 260, longText, 2, true},
        {"two lines, empty", 2, 200, QString(), 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ElidingLabel label;
        label.setMaximumLines(row.lines);
        label.setFullText(row.text);
        label.resize(row.width, label.minimumSizeHint().height());
        label.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
        const QStringList lines = label.visibleLines();
        EXPECT_EQ(lines.size(), row.shownLines);
        EXPECT_EQ(lines.back().endsWith(QChar(0x2026)), row.elided);
        EXPECT_EQ(label.text(), lines.join(QLatin1Char('\n')));
        EXPECT_EQ(label.fullText(), row.text);
        EXPECT_EQ(label.minimumSizeHint().height(), row.lines * label.fontMetrics().height());
        for (const QString& line : lines)
            EXPECT_LE(label.fontMetrics().horizontalAdvance(line), row.width) << line.toStdString();
    }
}

// A narrower label shows less; widening it again brings the whole text back.
TEST(ElidingLabel, followsItsWidthBothWays)
{
    test::useFixedViewLook();
    ElidingLabel label;
    label.setFullText(QStringLiteral("Nicht-destruktive Bearbeitung · Original bleibt unverändert"));
    label.resize(label.sizeHint().width(), label.sizeHint().height());
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    EXPECT_EQ(label.text(), label.fullText());
    label.resize(80, label.height());
    QCoreApplication::processEvents();
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026)));
    label.resize(label.sizeHint().width(), label.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(label.text(), label.fullText());
}

} // namespace
} // namespace belvane
