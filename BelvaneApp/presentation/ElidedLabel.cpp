/*
 * Breaks a label's text into a limited number of lines and paints them itself, leaving the full
 * text in QLabel. Painting and the preferred height share one line-breaking routine, which wraps
 * all lines but the last and shortens what remains to fit.
 */
#include "BelvaneApp/presentation/ElidedLabel.h"

#include "BelvaneApp/presentation/PlainText.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace belvane {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    makePlainTextLabel(this);
    // The ignored horizontal policy keeps a long text from influencing the width the layout gives.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setMaximumLines(int lines)
{
    // Zero or negative counts become 1.
    m_maximumLines = std::max(1, lines);
    updateGeometry();
    update();
}

QStringList ElidedLabel::linesFor(int width) const
{
    const QString content = text();
    const QFontMetrics metrics = fontMetrics();
    // Without a usable width nothing can be wrapped, so the text is returned whole as one line.
    if (width <= 0 || content.isEmpty())
        return {content};
    QStringList lines;
    QTextLayout layout(content, font());
    layout.beginLayout();
    int consumed = 0;
    // Only the lines before the last are wrapped here; with a maximum of 1 the loop does not run
    // and the whole text goes to the elision below.
    while (lines.size() < m_maximumLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(content.mid(line.textStart(), line.textLength()).trimmed());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // If the first of two lines takes "alpha beta " from "alpha beta gamma", consumed is 11 and
    // "gamma" is left for the last line.
    const QString rest = content.mid(consumed);
    if (!rest.isEmpty() || lines.isEmpty())
        lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
    return lines;
}

QStringList ElidedLabel::visibleLines() const
{
    return linesFor(contentsRect().width());
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int width = metrics.horizontalAdvance(text());
    // Counts lines at the text's full width, not the current one, and keeps the result between 1
    // and the maximum.
    const int lines = std::min<int>(m_maximumLines, std::max<qsizetype>(1, linesFor(width).size()));
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), lines * metrics.height() + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // Reserves height for the maximum number of lines even when the text needs fewer.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3,
            m_maximumLines * fontMetrics().height() + margins.top() + margins.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const int lineHeight = fontMetrics().height();
    int y = area.top();
    for (const QString& line : visibleLines()) {
        painter.drawText(QRect(area.left(), y, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace belvane
