#include "BelvaneApp/presentation/PlainText.h"

#include <QLabel>
#include <QWidget>

namespace belvane {

QString escapedMnemonic(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

void setPlainToolTip(QWidget* widget, const QString& text)
{
    // Qt hands a widget's tooltip on as its description unless it has one.
    widget->setAccessibleDescription(text);
    widget->setToolTip(text.isEmpty() ? text : QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>"));
}

void makePlainTextLabel(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
}

} // namespace belvane
