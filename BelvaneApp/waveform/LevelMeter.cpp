/*
 * Shows a live input level as an icon beside a narrow progress bar and gives the same level to
 * assistive technology as a percentage. setLevel stores the raw value; the bar and the spoken text
 * each pass it through heldLevel, so both follow the same limits.
 */
#include "BelvaneApp/waveform/LevelMeter.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/PercentProgressBar.h"

#include "BelvaneApp/presentation/AccessibleOverride.h"
#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/TimeText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace belvane {

namespace {

// The bar counts in whole numbers, so a level of 0.4567 lands on step 457.
constexpr int barSteps = 1000;

double heldLevel(float level)
{
    // Must come before the clamp, which would let NaN through to lround. Infinity also reads as 0,
    // not as full.
    if (!std::isfinite(level))
        return 0;
    return std::clamp(static_cast<double>(level), 0.0, 1.0);
}

} // namespace

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent), m_bar(new QProgressBar(this))
{
    setAccessibleOverride(this, {QAccessible::ProgressBar, true});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics::itemGap);

    auto* icon = new QLabel(this);
    icon->setPixmap(symbolIcon(QStringLiteral("waveform"), palette().color(QPalette::WindowText))
                        .pixmap(metrics::regularSymbol, metrics::regularSymbol, QIcon::Normal));
    layout->addWidget(icon, 0, Qt::AlignVCenter);

    m_bar->setRange(0, barSteps);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(metrics::levelMeterWidth);
    layout->addWidget(m_bar, 0, Qt::AlignVCenter);

    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Live-Pegel"));
    // Needed once here, since setLevel skips a level equal to the stored one.
    setAccessibleValueText(this, valueText());
}

void LevelMeter::setLevel(float level)
{
    if (level == m_level)
        return;
    m_level = level;
    // Levels arrive many times a second while recording: no window repaint each time.
    setProgressValueDeferred(m_bar, static_cast<int>(std::lround(heldLevel(level) * barSteps)));
    // Has to follow the assignment, because valueText reads m_level.
    setAccessibleValueText(this, valueText());
}

QString LevelMeter::valueText() const
{
    // The level is a float: widened, 0.01 would read 0 without wholePercent's nudge.
    return QString::number(wholePercent(heldLevel(m_level))) + QStringLiteral(" Prozent");
}

} // namespace belvane
