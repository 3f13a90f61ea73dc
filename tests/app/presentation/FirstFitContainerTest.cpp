/*
 * Drives a container holding two alternative widgets, one wide and one narrow, through real shows
 * and resizes. Stub widgets with fixed hints make the switching width exact. Pending events are
 * processed before visibility, geometry or the parent's layout hint is read, since these settle
 * with the event loop.
 */
#include "BelvaneApp/presentation/FirstFitContainer.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace belvane {
namespace {

// Gives one size as both hints, so the width an arrangement needs is a known number that no font
// or style can shift.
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
    // 399 and 400 straddle the wide hint by one pixel; the later 200 and 800 make the same
    // container switch back and forth.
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

TEST(FirstFitContainer, tellsItsParentWhenTheShownArrangementGrows)
{
    test::useFixedViewLook();
    QWidget parent;
    auto* column = new QVBoxLayout(&parent);
    // 5000 pixels is wider than the shown parent, so the narrow arrangement is in use and its
    // growth must reach the parent's hint.
    auto* wide = new FixedHint({5000, 10});
    auto* narrow = new QWidget;
    auto* narrowColumn = new QVBoxLayout(narrow);
    auto* container = new FirstFitContainer(wide, narrow);
    column->addWidget(container);
    parent.show();
    QCoreApplication::processEvents();
    const int before = parent.layout()->sizeHint().height();
    auto* tall = new FixedHint({100, 200});
    narrowColumn->addWidget(tall);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(container->showsWide());
    EXPECT_GE(parent.layout()->sizeHint().height(), before + 200);
}

} // namespace
} // namespace belvane
