/*
 * Turns errno values and libav* return codes into exceptions that carry a finished German text.
 * Each factory settles source, code and text at once, and description() only hands the stored text
 * back. Two lookups supply the wordings and answer an empty string for a code they don't know,
 * which the german... functions replace with a general sentence. The FFmpeg lookup falls back on
 * the errno one, so a wording added there serves both kinds of error.
 */
#include "BelvaneAudio/platform/PlatformError.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <limits>
#include <utility>

namespace belvane {

namespace {

// The wordings of the errno values a user can meet, each ending in a full stop.
QString knownErrnoText(int errnum)
{
    switch (errnum) {
    case ENOENT: return QStringLiteral("Die Datei oder der Ordner wurde nicht gefunden.");
    case EACCES:
    case EPERM: return QStringLiteral("Der Zugriff auf die Datei wurde verweigert.");
    case ELOOP: return QStringLiteral("Der Pfad enthält zu viele symbolische Verknüpfungen.");
    case ENOTDIR: return QStringLiteral("Ein Teil des Pfads ist kein Ordner.");
    case EISDIR: return QStringLiteral("Der Pfad ist ein Ordner, keine Datei.");
    case EEXIST: return QStringLiteral("Die Datei existiert bereits.");
    case ENAMETOOLONG: return QStringLiteral("Der Pfad ist zu lang.");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei.");
    case EROFS: return QStringLiteral("Das Dateisystem ist schreibgeschützt.");
    case EIO: return QStringLiteral("Beim Lesen oder Schreiben des Datenträgers ist ein Fehler aufgetreten.");
    case ENOMEM: return QStringLiteral("Es ist nicht genug Arbeitsspeicher frei.");
    case EINVAL: return QStringLiteral("Ein Wert ist ungültig.");
    case ENOSYS: return QStringLiteral("Diese Funktion wird nicht unterstützt.");
    case EFBIG: return QStringLiteral("Die Datei ist zu groß.");
    case EAGAIN: return QStringLiteral("Die Quelle ist vorübergehend nicht verfügbar.");
    case EBUSY: return QStringLiteral("Die Datei wird gerade verwendet.");
    // Empty means no wording, and both callers test for it, so a known errno must not map to an
    // empty text.
    default: return {};
    }
}

// FFmpeg's own codes; English texts of FFmpeg never reach the user.
QString knownFfmpegText(int averror)
{
    switch (averror) {
    // Many FFmpeg calls answer a bare -1 for any failure, the same number as
    // AVERROR(EPERM); our own opens report a refused permission with errno.
    case -1:
    case AVERROR_INVALIDDATA: return QStringLiteral("Die Daten sind ungültig oder beschädigt.");
    case AVERROR_EOF: return QStringLiteral("Die Datei endet vorzeitig.");
    case AVERROR_PATCHWELCOME: return QStringLiteral("Diese Funktion wird nicht unterstützt.");
    case AVERROR_DECODER_NOT_FOUND: return QStringLiteral("Für dieses Audioformat gibt es keinen Decoder.");
    case AVERROR_ENCODER_NOT_FOUND: return QStringLiteral("Für dieses Audioformat gibt es keinen Encoder.");
    case AVERROR_DEMUXER_NOT_FOUND: return QStringLiteral("Das Dateiformat wird nicht erkannt.");
    case AVERROR_MUXER_NOT_FOUND: return QStringLiteral("Das Zielformat wird nicht unterstützt.");
    case AVERROR_STREAM_NOT_FOUND: return QStringLiteral("Die Datei enthält keine passende Spur.");
    case AVERROR_OPTION_NOT_FOUND: return QStringLiteral("Eine Einstellung wird nicht unterstützt.");
    case AVERROR_PROTOCOL_NOT_FOUND: return QStringLiteral("Der Zugriffsweg wird nicht unterstützt.");
    case AVERROR_EXIT: return QStringLiteral("Der Vorgang wurde abgebrochen.");
    case AVERROR_BUG:
    case AVERROR_BUG2: return QStringLiteral("Im Audiobaustein ist ein interner Fehler aufgetreten.");
    default: break;
    }
    // A damaged header can make FFmpeg hand out any number, INT_MIN included,
    // which has no positive errno.
    if (averror >= 0 || averror == std::numeric_limits<int>::min())
        return {};
    // FFmpeg passes system errors on as negated errno values: -2 becomes 2, ENOENT, and reads as a
    // file not found. EPERM can't arrive this way, as -1 is answered in the switch.
    return knownErrnoText(-averror);
}

} // namespace

QString germanErrnoText(int errnum)
{
    const QString known = knownErrnoText(errnum);
    if (!known.isEmpty())
        return known;
    // Only this fallback shows the number; a known errno is told without it.
    return QStringLiteral("Ein Fehler des Dateisystems ist aufgetreten (Fehler %1).").arg(errnum);
}

QString germanFfmpegText(int averror)
{
    QString known = knownFfmpegText(averror);
    if (known.isEmpty())
        known = QStringLiteral("Ein unbekannter Fehler ist aufgetreten.");
    // Takes off the closing full stop so that the code lands inside the sentence: -2 gives "Die
    // Datei oder der Ordner wurde nicht gefunden (Fehlercode -2)." A wording without a full stop
    // would lose its last letter here.
    known.chop(1);
    return known + QStringLiteral(" (Fehlercode %1).").arg(averror);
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

PlatformError PlatformError::fromErrno(int errnum, const QString& path)
{
    // ENOTDIR is the one value whose text names the path; for the rest the path is dropped.
    if (errnum == ENOTDIR)
        return PlatformError(Source::system, errnum, QStringLiteral("Ein Teil des Pfads „%1“ ist kein Ordner.").arg(path));
    return fromErrno(errnum);
}

PlatformError PlatformError::fromSystemCall(int errnum, const QString& what)
{
    // The wording follows as a sentence of its own, so `what` has to be a complete sentence with
    // its full stop.
    return PlatformError(Source::system, errnum, what + QLatin1Char(' ') + germanErrnoText(errnum));
}

PlatformError PlatformError::fromFfmpeg(int averror, const QString& what)
{
    // The code is kept negative as FFmpeg gave it, while fromErrno() stores the positive errno, so
    // code() has to be read together with source().
    return PlatformError(Source::ffmpeg, averror, what + QLatin1Char(' ') + germanFfmpegText(averror));
}

PlatformError PlatformError::notRegularFile()
{
    // No call has failed here, so EINVAL serves as the code, with a text more precise than its
    // usual wording.
    return PlatformError(Source::system, EINVAL, QStringLiteral("Die Quelle ist keine gewöhnliche Datei."));
}

QString PlatformError::description() const
{
    return m_text;
}

} // namespace belvane
