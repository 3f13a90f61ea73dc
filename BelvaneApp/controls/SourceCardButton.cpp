/*
 * Implements a button that paints itself as a card: a symbol, a title and up to two lines of
 * detail, stacked from the top. The size hints add up the same insets, gaps and font heights that
 * paintEvent() walks through, so the two must change together. Setters store a value and ask for a
 * repaint, and a new detail also renews the accessible name and the layout. The pressed, hover,
 * focus and disabled looks are worked out during painting.
 */
#include "BelvaneApp/controls/SourceCardButton.h"

#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace belvane {

namespace {

// Limits the wrapping in detailLines() and sets the space that minimumSizeHint() reserves.
constexpr int kMaximumDetailLines = 2;
// The widest a detail asks for before it wraps: device names can be long.

} // namespace

SourceCardButton::SourceCardButton(const QString& title, const QString& symbol, const QString& identifier, QWidget* parent)
    : QAbstractButton(parent)
    , m_title(title)
    , m_symbol(symbol)
{
    setObjectName(identifier);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint when the pointer enters or leaves, which the hover shade in paintEvent()
    // depends on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    updateAccessibleTexts();
}

void SourceCardButton::setDetail(const QString& detail)
{
    if (detail == m_detail)
        return;
    m_detail = detail;
    updateAccessibleTexts();
    // The preferred width depends on the detail, so the layout has to ask again.
    updateGeometry();
    update();
}

void SourceCardButton::setIncreasedContrast(bool increased)
{
    if (increased == m_increasedContrast)
        return;
    m_increasedContrast = increased;
    // Contrast changes the outline alone and no size hint, so a repaint is enough.
    update();
}

void SourceCardButton::updateAccessibleTexts()
{
    setAccessibleName(m_title + QStringLiteral(", ") + m_detail);
    setAccessibleDescription(QStringLiteral("Aktiviert die Audioquelle ") + m_title);
}

QFont SourceCardButton::titleFont() const
{
    return textStyleFont(TextStyle::headline, QApplication::font());
}

QFont SourceCardButton::detailFont() const
{
    return textStyleFont(TextStyle::note, QApplication::font());
}

// Breaks the detail into at most two lines for the given width. A text that needs three keeps its
// first line, and the second takes all the remaining text, shortened with an ellipsis.
QStringList SourceCardButton::detailLines(int width) const
{
    const QFontMetrics metrics(detailFont());
    QTextLayout layout(m_detail, detailFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width is what breaks the line, so it must be set before the line's length is read.
        line.setLineWidth(width);
        if (lines.size() == kMaximumDetailLines - 1) {
            // Takes everything from the start of this line, not just its own part, since
            // elidedText() adds the ellipsis only when the rest is too wide.
            lines.append(metrics.elidedText(m_detail.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        // Drops the space left at the break.
        lines.append(m_detail.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QSize SourceCardButton::sizeHint() const
{
    const int titleWidth = QFontMetrics(titleFont()).horizontalAdvance(m_title);
    // The cap keeps a long device name from widening the card; it wraps instead.
    const int detailWidth = std::min(QFontMetrics(detailFont()).horizontalAdvance(m_detail), metrics::sourceCardPreferredDetailWidth);
    const int content = std::max({metrics::sourceCardMinimumContentWidth, titleWidth, detailWidth});
    return {content + 2 * metrics::sourceCardInset, minimumSizeHint().height()};
}

QSize SourceCardButton::minimumSizeHint() const
{
    // Reserves the full number of detail lines whatever the text, so the height stays the same
    // when the detail changes.
    const int lines = QFontMetrics(titleFont()).height() + kMaximumDetailLines * QFontMetrics(detailFont()).lineSpacing();
    const int content = std::max(metrics::sourceCardMinimumContentHeight, metrics::largeSymbol + 2 * metrics::groupGap + lines);
    return {metrics::sourceCardMinimumContentWidth + 2 * metrics::sourceCardInset, content + 2 * metrics::sourceCardInset};
}

void SourceCardButton::focusInEvent(QFocusEvent* event)
{
    // Remembers whether the focus came from the keyboard. A mouse click clears the flag, so the
    // card can have focus without showing the ring.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SourceCardButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so a disabled card fades as a whole.
    if (!isEnabled())
        painter.setOpacity(0.55);
    const QPalette& colours = palette();
    const double stroke = m_increasedContrast ? 2.0 : 1.0;
    // Half the stroke is taken off on each side, so the outline is not cut at the widget's edge.
    const QRectF card = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QColor fill = theme::cardFill(colours);
    // Pressed is tested first and wins over hover; a disabled card gets no hover shade.
    if (isDown())
        fill = fill.darker(108);
    else if (underMouse() && isEnabled())
        fill = fill.darker(103);
    painter.setBrush(fill);
    const bool ring = hasFocus() && m_keyboardFocus;
    painter.setPen(QPen(ring ? theme::accent(colours) : theme::separator(colours), ring ? 2.0 : stroke));
    painter.drawRoundedRect(card, metrics::sourceCardRadius, metrics::sourceCardRadius);

    const int contentWidth = width() - 2 * metrics::sourceCardInset;
    // y is the top of the next element and moves down past each one and its gap.
    int y = metrics::sourceCardInset;
    symbolIcon(m_symbol, theme::accent(colours)).paint(&painter, QRect(metrics::sourceCardInset, y, metrics::largeSymbol, metrics::largeSymbol), Qt::AlignLeft | Qt::AlignVCenter);
    y += metrics::largeSymbol + metrics::groupGap;

    const QFontMetrics titleMetrics(titleFont());
    painter.setFont(titleFont());
    painter.setPen(colours.color(QPalette::WindowText));
    // Drawing at a point sets the text's baseline, so the ascent is added to the top; the detail
    // lines below do the same.
    painter.drawText(QPoint(metrics::sourceCardInset, y + titleMetrics.ascent()), titleMetrics.elidedText(m_title, Qt::ElideRight, contentWidth));
    y += titleMetrics.height() + metrics::groupGap;

    const QFontMetrics detailMetrics(detailFont());
    painter.setFont(detailFont());
    painter.setPen(theme::secondary(colours));
    for (const QString& line : detailLines(contentWidth)) {
        painter.drawText(QPoint(metrics::sourceCardInset, y + detailMetrics.ascent()), line);
        y += detailMetrics.lineSpacing();
    }
}

} // namespace belvane
