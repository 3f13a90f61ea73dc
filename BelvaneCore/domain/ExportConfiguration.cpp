/*
 * Maps each export file type to its raw text and its German title, and carries a configuration to
 * and from JSON. Reading a file type runs every candidate through toRaw, so each spelling stands
 * in one place only. The constructor clamps the fades, but decode assigns them after construction,
 * so a fade comes back as it was stored.
 */
#include "BelvaneCore/domain/ExportConfiguration.h"

#include "BelvaneCore/json/JsonRecord.h"

#include <array>

namespace belvane {

namespace {
// Both fromRaw and allCases draw on this list; a type left out of it could still be written by
// toRaw but not read back.
constexpr std::array fileTypes { ExportFileType::ringtone, ExportFileType::garageBand };

// NaN fails every comparison, so it takes the 0 branch just as -1.5 does. Turning the test round
// to seconds < 0 would let NaN through.
double nonNegative(double seconds)
{
    return seconds >= 0 ? seconds : 0;
}
} // namespace

QString toRaw(ExportFileType type)
{
    return type == ExportFileType::ringtone ? QStringLiteral("m4r") : QStringLiteral("m4a");
}

template <>
std::optional<ExportFileType> fromRaw<ExportFileType>(QStringView raw)
{
    for (const ExportFileType type : fileTypes) {
        if (toRaw(type) == raw)
            return type;
    }
    return std::nullopt;
}

template <>
std::span<const ExportFileType> allCases<ExportFileType>()
{
    return fileTypes;
}

QString title(ExportFileType type)
{
    return type == ExportFileType::ringtone ? QStringLiteral("Klingelton (.m4r)") : QStringLiteral("GarageBand (.m4a)");
}

ExportConfiguration::ExportConfiguration(ExportFileType fileType, double sampleRate, std::int64_t channelCount,
    std::int64_t bitRate, double fadeInDuration, double fadeOutDuration)
    : fileType(fileType)
    , sampleRate(sampleRate)
    , channelCount(channelCount)
    , bitRate(bitRate)
    , fadeInDuration(nonNegative(fadeInDuration))
    , fadeOutDuration(nonNegative(fadeOutDuration))
{
}

ExportConfiguration ExportConfiguration::standard()
{
    return ExportConfiguration(ExportFileType::ringtone, 44100, 2, 256000, 0.02, 0.02);
}

} // namespace belvane

namespace belvane::json {

QJsonValue Codec<ExportConfiguration>::encode(const ExportConfiguration& configuration)
{
    return ObjectWriter()
        .add(u"fileType", configuration.fileType)
        .add(u"sampleRate", configuration.sampleRate)
        .add(u"channelCount", configuration.channelCount)
        .add(u"bitRate", configuration.bitRate)
        .add(u"fadeInDuration", configuration.fadeInDuration)
        .add(u"fadeOutDuration", configuration.fadeOutDuration)
        .value();
}

ExportConfiguration Codec<ExportConfiguration>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    // The two zeros only fill the fade parameters and are overwritten below: a stored fade of -0.5
    // comes back as -0.5, not 0.
    ExportConfiguration configuration(reader.required<ExportFileType>(u"fileType"), reader.required<double>(u"sampleRate"),
        reader.required<std::int64_t>(u"channelCount"), reader.required<std::int64_t>(u"bitRate"), 0, 0);
    // Assigned after construction so that the constructor's clamping does not apply.
    configuration.fadeInDuration = reader.required<double>(u"fadeInDuration");
    configuration.fadeOutDuration = reader.required<double>(u"fadeOutDuration");
    return configuration;
}

} // namespace belvane::json
