/*
 * Feeds levels to the meter and compares its text, its accessible value and its bar. The
 * percentage is cut to a whole number while the bar counts in thousandths, and unusable levels
 * show as zero.
 */
#include "BelvaneApp/waveform/LevelMeter.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QAccessible>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <limits>

namespace belvane {
namespace {

TEST(LevelMeter, readsTheLevelAsOneElementInWholePercent)
{
    test::useFixedViewLook();
    LevelMeter meter;
    auto* bar = meter.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width(), 150);
    EXPECT_FALSE(bar->isTextVisible());

    constexpr float infinity = std::numeric_limits<float>::infinity();
    struct Row { float level; int percent; int bar; };
    // 0.999 shows 99 percent, not 100, yet fills 999 of 1000 steps. Cutting must not lose a step
    // either: 0.29F widened to double is about 0.28999999, which times 100 would be cut to 28.
    // Finite levels are clamped to 0 to 1, but infinity gives 0, not full scale.
    const Row rows[] = {
        {0.0F, 0, 0},
        {1.0F, 100, 1000},
        {0.999F, 99, 999},
        {0.5F, 50, 500},
        // Floats widened to double lie just under these.
        {0.01F, 1, 10},
        {0.29F, 29, 290},
        {0.53F, 53, 530},
        {0.59F, 59, 590},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {infinity, 0, 0},
        {-infinity, 0, 0},
        {1.5F, 100, 1000},
        {-0.2F, 0, 0},
    };
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&meter);
    ASSERT_NE(accessible, nullptr);
    for (const Row& row : rows) {
        meter.setLevel(row.level);
        const QString expected = QString::number(row.percent) + QStringLiteral(" Prozent");
        EXPECT_EQ(meter.valueText(), expected) << row.level;
        EXPECT_EQ(accessible->text(QAccessible::Value), expected) << row.level;
        EXPECT_EQ(bar->value(), row.bar) << row.level;
    }
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Live-Pegel"));
    // The inner bar is hidden from assistive technology, so the level is not read twice.
    EXPECT_EQ(accessible->childCount(), 0);
}

} // namespace
} // namespace belvane
