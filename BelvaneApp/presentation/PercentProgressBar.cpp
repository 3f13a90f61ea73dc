/*
 * Turns a fraction into a bar position and a spoken percent, both derived from the one stored
 * fraction so they move together. The constructor announces the starting value, and setFraction
 * handles later changes.
 */
#include "BelvaneApp/presentation/PercentProgressBar.h"

#include "BelvaneApp/presentation/AccessibleOverride.h"
#include "BelvaneApp/presentation/TimeText.h"

#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace belvane {

namespace {

constexpr int kScale = 1000;

} // namespace

PercentProgressBar::PercentProgressBar(QWidget* parent)
    : QProgressBar(parent)
{
    setAccessibleOverride(this, {QAccessible::ProgressBar});
    setRange(0, kScale);
    setTextVisible(false);
    setAccessibleValueText(this, accessibleValue());
}

void PercentProgressBar::setFraction(double fraction)
{
    // NaN and both infinities count as 0; std::clamp alone would let NaN through to lround.
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // A bar never given a value holds -1, so a first fraction of 0 still gets through.
    if (clamped == m_fraction && value() >= 0)
        return;
    m_fraction = clamped;
    setProgressValueDeferred(this, static_cast<int>(std::lround(clamped * kScale)));
    setAccessibleValueText(this, accessibleValue());
}

QString PercentProgressBar::accessibleValue() const
{
    return QString::number(wholePercent(m_fraction)) + QStringLiteral(" Prozent");
}

void setProgressValueDeferred(QProgressBar* bar, int value)
{
    // Updates the caller has already turned off stay off.
    const bool deferPaint = bar->updatesEnabled();
    if (deferPaint)
        bar->setUpdatesEnabled(false);
    bar->setValue(value);
    if (deferPaint)
        bar->setUpdatesEnabled(true);
}

} // namespace belvane
