/*
 * Decides by file name extension whether an audio file is accepted, and maps the formats to and
 * from their raw names. The formats array feeds the raw name lookup, the list of all cases and the
 * set of extensions.
 */
#include "BelvaneCore/domain/SupportedAudioFormat.h"

#include <array>

namespace belvane {

namespace {
// An enumerator missing here would convert with toRaw() but not back, and its extension would be
// refused.
constexpr std::array formats { SupportedAudioFormat::mp3, SupportedAudioFormat::m4a, SupportedAudioFormat::wav,
    SupportedAudioFormat::aiff, SupportedAudioFormat::caf };

// "song.mp3" has its last dot at 4 and gives "mp3"; ".mp3" has it at 0 and "song" has none (-1),
// so both give an empty string.
QString pathExtension(const QUrl& url)
{
    const QString name = url.fileName(QUrl::FullyDecoded);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}
} // namespace

QString toRaw(SupportedAudioFormat format)
{
    switch (format) {
    case SupportedAudioFormat::mp3: return QStringLiteral("mp3");
    case SupportedAudioFormat::m4a: return QStringLiteral("m4a");
    case SupportedAudioFormat::wav: return QStringLiteral("wav");
    case SupportedAudioFormat::aiff: return QStringLiteral("aiff");
    case SupportedAudioFormat::caf: return QStringLiteral("caf");
    }
    return {};
}

template <>
std::optional<SupportedAudioFormat> fromRaw<SupportedAudioFormat>(QStringView raw)
{
    // The match is exact: "MP3" and "aif" find nothing, though supports() accepts both as
    // extensions.
    for (const SupportedAudioFormat format : formats) {
        if (toRaw(format) == raw)
            return format;
    }
    return std::nullopt;
}

template <>
std::span<const SupportedAudioFormat> allCases<SupportedAudioFormat>()
{
    return formats;
}

namespace supportedAudioFormat {

const QSet<QString>& allowedExtensions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QSet<QString> extensions = [] {
        QSet<QString> set { QStringLiteral("aif"), QStringLiteral("aifc") };
        for (const SupportedAudioFormat format : formats)
            set.insert(toRaw(format));
        return set;
    }();
    return extensions;
}

bool supports(const QUrl& url)
{
    const QString extension = pathExtension(url).toLower();
    return !extension.isEmpty() && allowedExtensions().contains(extension);
}

} // namespace supportedAudioFormat

} // namespace belvane
