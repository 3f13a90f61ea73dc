/*
 * Keeps the full text apart from the possibly shortened text that QLabel shows. A new text, a
 * resize or a font change recomputes the shown text, while the preferred width comes from the full
 * text, so shortening does not shrink what the label asks for.
 */
#include "BelvaneApp/presentation/ElidingLabel.h"

#include "BelvaneApp/presentation/PlainText.h"

#include <QEvent>

namespace belvane {

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent)
{
    makePlainTextLabel(this);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidingLabel::setFullText(const QString& text)
{
    // A label that shows nothing is refreshed even when the text is the same.
    if (text == m_fullText && !QLabel::text().isEmpty())
        return;
    m_fullText = text;
    updateGeometry();
    updateElision();
}

QSize ElidingLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    // The extra pixel gives slightly more room than the text measures.
    return {metrics.horizontalAdvance(m_fullText) + margins.left() + margins.right() + 1,
            metrics.height() + margins.top() + margins.bottom()};
}

QSize ElidingLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(QStringLiteral("…")) * 2, sizeHint().height()};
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

void ElidingLabel::updateElision()
{
    const int room = contentsRect().width();
    // Starting from the full text lets a widened label regain its cut-off words.
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, room);
    if (shown != QLabel::text())
        QLabel::setText(shown);
}

} // namespace belvane
