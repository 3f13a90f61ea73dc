#include "BelvaneApp/dialogs/IPhoneHandoffStep.h"

#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace belvane {

namespace {

constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

IPhoneHandoffStep::IPhoneHandoffStep(int number, const QString& title, const QString& detail, bool isAction,
                                     QWidget* parent)
    : QWidget(parent)
    , m_number(number)
    , m_title(title)
    , m_detail(detail)
    , m_isAction(isAction)
{
    setAccessibleName(accessibleText(number, title, detail));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString IPhoneHandoffStep::accessibleText(int number, const QString& title, const QString& detail)
{
    return QStringLiteral("Schritt %1: %2. %3").arg(number).arg(title, detail);
}

QFont IPhoneHandoffStep::titleFont() const
{
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    return semibold;
}

QFont IPhoneHandoffStep::detailFont() const
{
    return textStyleFont(TextStyle::caption, font());
}

QFont IPhoneHandoffStep::badgeFont() const
{
    QFont bold = textStyleFont(TextStyle::caption, font());
    bold.setBold(true);
    return bold;
}

QRect IPhoneHandoffStep::titleRect(int width) const
{
    const int left = metrics::stepCardInset + metrics::stepBadgeSize + metrics::itemGap;
    const int textWidth = std::max(1, width - left - metrics::stepCardInset);
    const QRect bounds = QFontMetrics(titleFont()).boundingRect(QRect(0, 0, textWidth, 10000), flags, m_title);
    return {left, metrics::stepCardInset, textWidth, bounds.height()};
}

QRect IPhoneHandoffStep::detailRect(int width) const
{
    const QRect title = titleRect(width);
    const QRect bounds = QFontMetrics(detailFont()).boundingRect(QRect(0, 0, title.width(), 10000), flags, m_detail);
    return {title.left(), title.bottom() + 1 + metrics::lineGap, title.width(), bounds.height()};
}

int IPhoneHandoffStep::heightForWidth(int width) const
{
    const int content = std::max(metrics::stepBadgeSize, detailRect(width).bottom() + 1 - metrics::stepCardInset);
    return std::max(metrics::stepCardMinimumHeight, content + 2 * metrics::stepCardInset);
}

QSize IPhoneHandoffStep::sizeHint() const
{
    const int textWidth = std::max(QFontMetrics(titleFont()).horizontalAdvance(m_title),
                                   QFontMetrics(detailFont()).horizontalAdvance(m_detail));
    const int width = metrics::stepCardInset + metrics::stepBadgeSize + metrics::itemGap + textWidth + metrics::stepCardInset;
    return {width, heightForWidth(width)};
}

QSize IPhoneHandoffStep::minimumSizeHint() const
{
    const int width = metrics::stepCardInset + metrics::stepBadgeSize + metrics::itemGap + 60 + metrics::stepCardInset;
    return {width, metrics::stepCardMinimumHeight};
}

void IPhoneHandoffStep::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QColor accent = theme::accent(colours);
    const QColor primary = theme::primary(colours);

    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.fillPath(card, m_isAction ? theme::withOpacity(accent, 0.12) : theme::withOpacity(primary, 0.045));
    painter.strokePath(card, QPen(m_isAction ? theme::withOpacity(accent, 0.4) : theme::withOpacity(primary, 0.08), 1));

    const QRect badge(metrics::stepCardInset, metrics::stepCardInset, metrics::stepBadgeSize, metrics::stepBadgeSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_isAction ? accent : theme::withOpacity(accent, 0.14));
    painter.drawEllipse(badge);
    painter.setFont(badgeFont());
    painter.setPen(m_isAction ? QColor(Qt::white) : accent);
    painter.drawText(badge, Qt::AlignCenter, QString::number(m_number));

    painter.setFont(titleFont());
    painter.setPen(primary);
    painter.drawText(titleRect(width()), flags, m_title);
    painter.setFont(detailFont());
    painter.setPen(theme::secondary(colours));
    painter.drawText(detailRect(width()), flags, m_detail);
}

} // namespace belvane
