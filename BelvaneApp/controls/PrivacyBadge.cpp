/*
 * Paints a capsule with a lock and a line of text, without child widgets. sizeHint() and
 * paintEvent() rely on the same insets, gap and font, so a change to one needs the same change in
 * the other.
 */
#include "BelvaneApp/controls/PrivacyBadge.h"

#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace belvane {

namespace {

// Derived from the application's font, so a parent's font does not change the badge.
QFont badgeFont()
{
    QFont font = textStyleFont(TextStyle::caption, QApplication::font());
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

PrivacyBadge::PrivacyBadge(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("privacy.local-only"));
    setFont(badgeFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
    setToolTip(QStringLiteral("Audio, Bearbeitung und Export bleiben auf diesem Computer."));
}

QString PrivacyBadge::text()
{
    return QStringLiteral("Nur auf diesem Computer");
}

QSize PrivacyBadge::sizeHint() const
{
    // This variable shares its name with the metrics namespace. A name before :: is looked up
    // among namespaces and types only, so both can be used side by side.
    const QFontMetrics metrics(font());
    // The symbol is a square as high as the text line.
    const int symbol = metrics.height();
    return {metrics::badgeInsetX * 2 + symbol + metrics::hintGap + metrics.horizontalAdvance(text()), metrics::badgeInsetY * 2 + metrics.height()};
}

void PrivacyBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(theme::primary(palette()), 0.1));
    // A radius of half the height turns the short sides into semicircles.
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    const QFontMetrics metrics(font());
    const int symbol = metrics.height();
    const QColor colour = theme::secondary(palette());
    const QRect symbolRect(metrics::badgeInsetX, (height() - symbol) / 2, symbol, symbol);
    symbolIcon(QStringLiteral("lock.fill"), colour).paint(&painter, symbolRect.adjusted(1, 1, -1, -1));
    painter.setPen(colour);
    // QRect::right() is the last column inside the rectangle, hence the + 1: a symbol at 8 with
    // width 16 ends at 23, and the gap begins at 24.
    painter.drawText(QRect(symbolRect.right() + 1 + metrics::hintGap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace belvane
