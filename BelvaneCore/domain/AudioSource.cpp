/*
 * Converts audio sources and their kinds to raw names, German titles, hashes and JSON. The
 * enumerators, the variant's alternatives and the case names in decode() must keep the same order,
 * because an index is cast straight to AudioSourceKind. Raw names are matched by going through the
 * table of kinds, so toRaw() is the one place that spells them for both directions.
 */
#include "BelvaneCore/domain/AudioSource.h"

#include "BelvaneCore/json/JsonRecord.h"

#include <array>

namespace belvane {

namespace {
// allCases() hands out a span over this array, which stays valid because the array has static
// storage. A kind missing here would also be unknown to fromRaw().
constexpr std::array kinds { AudioSourceKind::file, AudioSourceKind::systemAudio, AudioSourceKind::inputDevice };
}

QString toRaw(AudioSourceKind kind)
{
    switch (kind) {
    case AudioSourceKind::file: return QStringLiteral("file");
    case AudioSourceKind::systemAudio: return QStringLiteral("systemAudio");
    case AudioSourceKind::inputDevice: return QStringLiteral("inputDevice");
    }
    return {};
}

template <>
std::optional<AudioSourceKind> fromRaw<AudioSourceKind>(QStringView raw)
{
    // The comparison is exact and case-sensitive: "file" is found, "File" gives nullopt.
    for (const AudioSourceKind kind : kinds) {
        if (toRaw(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

template <>
std::span<const AudioSourceKind> allCases<AudioSourceKind>()
{
    return kinds;
}

QString title(AudioSourceKind kind)
{
    switch (kind) {
    case AudioSourceKind::file: return QStringLiteral("Datei");
    case AudioSourceKind::systemAudio: return QStringLiteral("Systemaudio");
    case AudioSourceKind::inputDevice: return QStringLiteral("Mikrofon");
    }
    return {};
}

size_t qHash(const AudioSource& source, size_t seed) noexcept
{
    // Mixing in the index first keeps the alternatives apart; system audio has no data and adds
    // nothing more. The leading :: is needed because the overloads in this namespace hide Qt's
    // global ones for a plain integer.
    seed = ::qHash(source.value.index(), seed);
    if (const auto* file = std::get_if<AudioSource::File>(&source.value))
        return qHash(file->url, seed);
    if (const auto* input = std::get_if<AudioSource::InputDevice>(&source.value))
        return qHash(input->device, seed);
    return seed;
}

} // namespace belvane

namespace belvane::json {

QJsonValue Codec<AudioSource>::encode(const AudioSource& source)
{
    if (const auto* file = std::get_if<AudioSource::File>(&source.value))
        return caseObject(u"file", file->url);
    if (const auto* input = std::get_if<AudioSource::InputDevice>(&source.value))
        return caseObject(u"inputDevice", input->device);
    return caseObject(u"systemAudio");
}

AudioSource Codec<AudioSource>::decode(const QJsonValue& value)
{
    // index() is used as a position in this list, so {"systemAudio":{}} gives 1 and selects the
    // second enumerator. Reordering the names alone would decode one case as another.
    const CaseReader reader(value, { u"file", u"systemAudio", u"inputDevice" });
    switch (static_cast<AudioSourceKind>(reader.index())) {
    case AudioSourceKind::file: return AudioSource::file(reader.value<QUrl>());
    case AudioSourceKind::systemAudio: return AudioSource::systemAudio();
    // Leaves the switch for the final return, so that every path returns a value.
    case AudioSourceKind::inputDevice: break;
    }
    return AudioSource::inputDevice(reader.value<AudioInputDevice>());
}

} // namespace belvane::json
