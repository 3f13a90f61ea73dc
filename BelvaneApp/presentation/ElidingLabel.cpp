/*
 * Fits a text to the label's width by wrapping lines and eliding the last one. The full text is
 * kept apart from QLabel's own text, which holds the shortened form. One routine breaks the lines
 * for the size hint, the painting and the QLabel text, and a new text, line limit, size or font
 * runs it again.
 */
#include "BelvaneApp/presentation/ElidingLabel.h"

#include "BelvaneApp/presentation/PlainText.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace belvane {

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent)
{
    makePlainTextLabel(this);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidingLabel::setFullText(const QString& text)
{
    if (text == m_fullText && !QLabel::text().isEmpty())
        return;
    m_fullText = text;
    updateGeometry();
    updateElision();
}

void ElidingLabel::setMaximumLines(int lines)
{
    // A limit of zero or less becomes 1, so there is always a last line to elide.
    m_maximumLines = std::max(1, lines);
    updateGeometry();
    updateElision();
    update();
}

// Wraps all but the last allowed line, then elides whatever is left into that one. With a limit of
// 2 and 30 characters of which the first line takes 12, the other 18 go to the elided line; with a
// limit of 1 the loop is skipped.
QStringList ElidingLabel::linesFor(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    if (width <= 0 || m_fullText.isEmpty())
        return {m_fullText};
    QStringList lines;
    QTextLayout layout(m_fullText, font());
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < m_maximumLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(m_fullText.mid(line.textStart(), line.textLength()).trimmed());
        // Counts the untrimmed length, so spaces cut from this line do not return at the start of
        // the next.
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    const QString rest = m_fullText.mid(consumed);
    if (!rest.isEmpty() || lines.isEmpty())
        lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
    return lines;
}

QStringList ElidingLabel::visibleLines() const
{
    return linesFor(contentsRect().width());
}

QSize ElidingLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int width = metrics.horizontalAdvance(m_fullText);
    const int lines = std::min<int>(m_maximumLines, std::max<qsizetype>(1, linesFor(width).size()));
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right() + 1, lines * metrics.height() + margins.top() + margins.bottom()};
}

QSize ElidingLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // Room is kept for every allowed line, even when the text fills fewer.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2,
            m_maximumLines * fontMetrics().height() + margins.top() + margins.bottom()};
}

void ElidingLabel::paintEvent(QPaintEvent*)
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

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateElision();
}

void ElidingLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateElision();
}

// QLabel's own text is what shows, for the tests' and assistive technology's
// default reading; the painting above draws the same lines.
void ElidingLabel::updateElision()
{
    const QString shown = visibleLines().join(QLatin1Char('\n'));
    // Setting a QLabel's text makes the layout ask again, so an unchanged result is not set during
    // a resize.
    if (shown != QLabel::text())
        QLabel::setText(shown);
}

} // namespace belvane
