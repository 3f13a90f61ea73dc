/*
 * A line edit that turns focus changes and a plain Escape into signals for its owner and paints an
 * error symbol over itself. Setting the error state reserves a text margin on the side where the
 * paint step later draws the symbol. Both sides of that agreement read the layout direction, so
 * margin and symbol rectangle must change together.
 */
#include "BelvaneApp/controls/TimeLineEdit.h"

#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/ThemeColors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>

namespace belvane {

TimeLineEdit::TimeLineEdit(QWidget* parent) : QLineEdit(parent)
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont base = QApplication::font();
    // pointSizeF() is -1 for a font sized in pixels; the fixed font then keeps its own size.
    if (base.pointSizeF() > 0)
        fixed.setPointSizeF(base.pointSizeF());
    setFont(fixed);
    setPlaceholderText(QStringLiteral("mm:ss.SS"));
    setMinimumWidth(metrics::timeFieldNarrowestWidth);
    setMaximumWidth(metrics::timeFieldWidestWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TimeLineEdit::setShowsError(bool shows)
{
    if (shows == m_showsError)
        return;
    m_showsError = shows;
    // The symbol lies over the field; the text keeps clear of it.
    const int margin = shows ? metrics::smallSymbol + metrics::iconInset : 0;
    // Text margins are physical left and right, so the trailing side has to be picked by hand.
    if (layoutDirection() == Qt::RightToLeft)
        setTextMargins(margin, 0, 0, 0);
    else
        setTextMargins(0, 0, margin, 0);
    update();
}

QSize TimeLineEdit::sizeHint() const
{
    return {metrics::timeFieldIdealWidth, QLineEdit::sizeHint().height()};
}

void TimeLineEdit::focusInEvent(QFocusEvent* event)
{
    // The base class handles the event first, so listeners meet a field that has already taken the
    // focus.
    QLineEdit::focusInEvent(event);
    emit focusGained(event->reason());
}

void TimeLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    emit focusLost(event->reason());
}

void TimeLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Accepting the key keeps it from travelling on to a parent, where it would close a dialog.
    // Escape with a modifier still goes to QLineEdit.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit escapePressed();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TimeLineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!m_showsError)
        return;
    QPainter painter(this);
    symbolIcon(QStringLiteral("dialog-error"), theme::recordRed()).paint(&painter, errorIconRect());
}

QRect TimeLineEdit::errorIconRect() const
{
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const int x = rightToLeft ? metrics::iconInset : width() - metrics::iconInset - metrics::smallSymbol;
    return {x, (height() - metrics::smallSymbol) / 2, metrics::smallSymbol, metrics::smallSymbol};
}

} // namespace belvane
