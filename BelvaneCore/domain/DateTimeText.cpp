#include "BelvaneCore/domain/DateTimeText.h"

#include <QRegularExpression>

namespace belvane {

QString abbreviatedDateTimeText(const QDateTime& when, const QLocale& userLocale)
{
    const QLocale locale =
        userLocale.language() == QLocale::C ? QLocale(QLocale::German, QLocale::Germany) : userLocale;
    // The locale's long date without its weekday and with the short month name.
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(when.date(), format.trimmed()) + QStringLiteral(", ")
        + locale.toString(when.time(), QLocale::ShortFormat);
}

QString germanDateTimeText(const QDateTime& when)
{
    return abbreviatedDateTimeText(when, QLocale(QLocale::German, QLocale::Germany));
}

} // namespace belvane
