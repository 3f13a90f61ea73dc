/*
 * Makes foreign text show literally in the three places where Qt would otherwise interpret it.
 */
#include "BelvaneApp/presentation/PlainText.h"

#include <QLabel>

namespace belvane {

QString escapedMnemonic(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

QString plainTooltip(const QString& text)
{
    if (text.isEmpty())
        return text;
    // The tag makes Qt read the text as rich text, so the escapes turn back into characters.
    return QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void makePlainTextLabel(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
}

} // namespace belvane
