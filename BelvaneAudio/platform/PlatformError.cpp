#include "BelvaneAudio/platform/PlatformError.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <utility>

namespace belvane {

QString germanErrnoText(int errnum)
{
    switch (errnum) {
    case ENOENT:
        return QStringLiteral("Die Datei oder der Ordner wurde nicht gefunden.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Der Zugriff auf die Datei wurde verweigert.");
    case ELOOP:
        return QStringLiteral("Der Pfad enthält zu viele symbolische Verknüpfungen.");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfads ist kein Ordner.");
    case EISDIR:
        return QStringLiteral("Der Pfad ist ein Ordner, keine Datei.");
    case EEXIST:
        return QStringLiteral("Die Datei existiert bereits.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Pfad ist zu lang.");
    case ENOSPC:
        return QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei.");
    case EROFS:
        return QStringLiteral("Das Dateisystem ist schreibgeschützt.");
    case EIO:
        return QStringLiteral("Beim Lesen oder Schreiben des Datenträgers ist ein Fehler aufgetreten.");
    case ENOMEM:
        return QStringLiteral("Es ist nicht genug Arbeitsspeicher frei.");
    default:
        return QStringLiteral("Ein Fehler des Dateisystems ist aufgetreten (Fehler %1).").arg(errnum);
    }
}

PlatformError::PlatformError(Source source, int code, QString text)
    : m_source(source)
    , m_code(code)
    , m_text(std::move(text))
{
}

PlatformError PlatformError::fromErrno(int errnum)
{
    return PlatformError(Source::system, errnum, germanErrnoText(errnum));
}

PlatformError PlatformError::fromFfmpeg(int averror, const QString& what)
{
    char detail[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(averror, detail, sizeof detail) < 0)
        return PlatformError(Source::ffmpeg, averror, what + QStringLiteral(" (FFmpeg-Fehler %1)").arg(averror));
    return PlatformError(Source::ffmpeg, averror,
                         what + QStringLiteral(" (FFmpeg: ") + QString::fromUtf8(detail) + QLatin1Char(')'));
}

QString PlatformError::description() const
{
    return m_text;
}

} // namespace belvane
