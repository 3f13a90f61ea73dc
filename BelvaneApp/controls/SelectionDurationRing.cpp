/*
 * Draws a faint full circle, an accent arc over it for the share of the maximum length, and two
 * centred lines of text. setDuration() stores the seconds and asks for a repaint; the geometry and
 * fonts are worked out anew in each paint. The widget's size is fixed.
 */
#include "BelvaneApp/controls/SelectionDurationRing.h"

#include "BelvaneApp/presentation/BrandColors.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/presentation/TimeText.h"
#include "BelvaneApp/controls/SelectionChecks.h"
#include "BelvaneCore/domain/TimeSelection.h"

#include <QPainter>

namespace belvane {

namespace {

constexpr double lineWidth = 7.0;

} // namespace

SelectionDurationRing::SelectionDurationRing(QWidget* parent)
    : DecorativeWidget(parent)
{
    setFixedSize(metrics::durationRingSize, metrics::durationRingSize);
}

void SelectionDurationRing::setDuration(double seconds)
{
    if (seconds == m_duration)
        return;
    m_duration = seconds;
    update();
}

void SelectionDurationRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half the line width is taken off on each side to keep the
    // stroke inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    painter.setPen(QPen(theme::withOpacity(theme::primary(palette()), 0.1), lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    const double fraction = selection_checks::ringFraction(m_duration, TimeSelection::maximumDuration);
    if (fraction > 0) {
        painter.setPen(QPen(BrandColors::accent(), lineWidth, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles anticlockwise from three o'clock in 1/16 degree.
        painter.drawArc(circle, 90 * 16, -static_cast<int>(fraction * 360 * 16));
    }

    const QFont headline = textStyleFont(TextStyle::headline, font());
    QFont caption = textStyleFont(TextStyle::smallCaption, font());
    // The caption stays inside the ring's inner circle.
    const int inner = width() - 2 * static_cast<int>(lineWidth) - 6;
    // Shrinks by half a point until the caption fits or reaches 5 points, so the loop ends even if
    // it never fits. A font sized in pixels reports -1 and is left as it is.
    while (QFontMetrics(caption).horizontalAdvance(QStringLiteral("von 30 Sek.")) > inner && caption.pointSizeF() > 5)
        caption.setPointSizeF(caption.pointSizeF() - 0.5);
    const int headlineHeight = QFontMetrics(headline).height();
    const int captionHeight = QFontMetrics(caption).height();
    // Centres both lines as one block: heights of 20 and 14 in an 84 high ring put the top at 25.
    const int top = (height() - headlineHeight - captionHeight) / 2;
    painter.setFont(headline);
    painter.setPen(theme::primary(palette()));
    // The text shows the true length, while the arc stops at a full circle.
    painter.drawText(QRect(0, top, width(), headlineHeight), Qt::AlignCenter, formatTime(m_duration, false));
    painter.setFont(caption);
    painter.setPen(theme::secondary(palette()));
    painter.drawText(QRect(0, top + headlineHeight, width(), captionHeight), Qt::AlignCenter, QStringLiteral("von 30 Sek."));
}

} // namespace belvane
