#include "BelvaneApp/presentation/FirstFitContainer.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace belvane {
namespace {

struct FixedHint : QWidget {
    explicit FixedHint(QSize hint) : m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_hint; }
    QSize m_hint;
};

TEST(FirstFitContainer, showsTheWideArrangementExactlyWhenItFits)
{
    test::useFixedViewLook();
    auto* wide = new FixedHint({400, 40});
    auto* narrow = new FixedHint({150, 90});
    FirstFitContainer container(wide, narrow);
    EXPECT_EQ(container.minimumSizeHint().width(), 150);
    EXPECT_EQ(container.sizeHint().width(), 400);

    struct Row { int width; bool wide; };
    for (const Row row : {Row{399, false}, Row{400, true}, Row{200, false}, Row{800, true}}) {
        container.resize(row.width, 100);
        container.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(container.showsWide(), row.wide) << row.width;
        EXPECT_EQ(wide->isVisible(), row.wide) << row.width;
        EXPECT_EQ(narrow->isVisible(), !row.wide) << row.width;
        EXPECT_EQ((row.wide ? static_cast<QWidget*>(wide) : narrow)->geometry(), container.contentsRect());
    }
}

} // namespace
} // namespace belvane
