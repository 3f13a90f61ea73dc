/*
 * Watches when a progress bar repaints and what it reports after a change. Event filters on the
 * bar and on a sibling widget count paint events. Both counts must still be zero right after the
 * setter returns and must rise once the event loop runs.
 */
#include "BelvaneApp/presentation/PercentProgressBar.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace belvane {
namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The base filter returns false, so the counted event still reaches its widget.
        return QObject::eventFilter(watched, event);
    }
};

// A new value is painted with the window's next update, not inside the
// caller's change, where it would also paint every other dirty widget.
TEST(PercentProgressBar, paintsANewValueWithTheNextUpdateNotAtOnce)
{
    test::useFixedViewLook();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new PercentProgressBar;
    auto* neighbour = new QWidget;
    layout->addWidget(bar);
    layout->addWidget(neighbour);
    window.resize(300, 80);
    window.show();
    // The first paints must be over before the filters go on, or they would count against the
    // first new value.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    PaintCounter barPaints;
    PaintCounter neighbourPaints;
    bar->installEventFilter(&barPaints);
    neighbour->installEventFilter(&neighbourPaints);
    for (const double fraction : {0.25, 0.5, 1.0}) {
        // Makes the sibling dirty first, so a repaint of the window inside setFraction would show
        // in its counter.
        neighbour->update();
        bar->setFraction(fraction);
        EXPECT_EQ(barPaints.paints + neighbourPaints.paints, 0) << fraction;
        // The bar works in thousandths, the spoken value in whole percent: 0.25 gives 250 and 25.
        EXPECT_EQ(bar->value(), static_cast<int>(fraction * 1000));
        EXPECT_EQ(bar->accessibleValue(), QString::number(static_cast<int>(fraction * 100)) + QStringLiteral(" Prozent"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return barPaints.paints > 0 && neighbourPaints.paints > 0; })) << fraction;
        barPaints.paints = 0;
        neighbourPaints.paints = 0;
    }
    EXPECT_TRUE(bar->updatesEnabled());
}

} // namespace
} // namespace belvane
