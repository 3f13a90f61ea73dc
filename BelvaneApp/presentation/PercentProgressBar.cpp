#include "BelvaneApp/presentation/PercentProgressBar.h"

#include "BelvaneApp/presentation/TimeText.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>
#include <cmath>

namespace belvane {

namespace {

constexpr int kScale = 1000;

class PercentAccessible final : public QAccessibleWidget {
public:
    explicit PercentAccessible(PercentProgressBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<PercentProgressBar*>(widget())->accessibleValue();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* percentFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("belvane::PercentProgressBar") || !object)
        return nullptr;
    // The accessibility cache owns the interface.
    return new PercentAccessible(static_cast<PercentProgressBar*>(object));
}

} // namespace

PercentProgressBar::PercentProgressBar(QWidget* parent)
    : QProgressBar(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(&percentFactory);
        return true;
    }();
    static_cast<void>(installed);
    setRange(0, kScale);
    setTextVisible(false);
}

void PercentProgressBar::setFraction(double fraction)
{
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (clamped == m_fraction && value() >= 0)
        return;
    m_fraction = clamped;
    setValue(static_cast<int>(std::lround(clamped * kScale)));
    QAccessibleValueChangeEvent change(this, accessibleValue());
    QAccessible::updateAccessibility(&change);
}

QString PercentProgressBar::accessibleValue() const
{
    return QString::number(wholePercent(m_fraction)) + QStringLiteral(" Prozent");
}

} // namespace belvane
