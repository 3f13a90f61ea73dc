#include "BelvaneAudio/capture/RecordingName.h"

#include <QRegularExpression>

namespace belvane::audio {

QString recordingDisplayName(const QString& prefix, const QDateTime& when, const QLocale& userLocale)
{
    const QLocale locale =
        userLocale.language() == QLocale::C ? QLocale(QLocale::German, QLocale::Germany) : userLocale;
    // The locale's long date without its weekday and with the short month name.
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return prefix + locale.toString(when.date(), format.trimmed()) + QStringLiteral(", ")
        + locale.toString(when.time(), QLocale::ShortFormat);
}

} // namespace belvane::audio
