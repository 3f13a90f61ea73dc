/*
 * Stores the findings about a written export and carries them to and from JSON, with encode and
 * decode using the same eight key names. Values pass through unchanged in both directions; no
 * range is checked here.
 */
#include "BelvaneCore/domain/ExportVerification.h"

#include "BelvaneCore/json/JsonRecord.h"

#include <utility>

namespace belvane {

// Inside the parentheses a name means the parameter, outside them the member; the strings and the
// URL are taken by value and moved on.
ExportVerification::ExportVerification(QUrl url, double duration, QString formatDescription, double sampleRate,
    std::int64_t channelCount, std::int64_t bitRate, std::int64_t fileSize, bool isPlayable)
    : url(std::move(url))
    , duration(duration)
    , formatDescription(std::move(formatDescription))
    , sampleRate(sampleRate)
    , channelCount(channelCount)
    , bitRate(bitRate)
    , fileSize(fileSize)
    , isPlayable(isPlayable)
{
}

} // namespace belvane

namespace belvane::json {

QJsonValue Codec<ExportVerification>::encode(const ExportVerification& verification)
{
    return ObjectWriter()
        .add(u"url", verification.url)
        .add(u"duration", verification.duration)
        .add(u"formatDescription", verification.formatDescription)
        .add(u"sampleRate", verification.sampleRate)
        .add(u"channelCount", verification.channelCount)
        .add(u"bitRate", verification.bitRate)
        .add(u"fileSize", verification.fileSize)
        .add(u"isPlayable", verification.isPlayable)
        .value();
}

ExportVerification Codec<ExportVerification>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    // The arguments are matched by position. channelCount, bitRate and fileSize share one integer
    // type, so swapping two of them would still compile and mix up the values.
    return ExportVerification(reader.required<QUrl>(u"url"), reader.required<double>(u"duration"),
        reader.required<QString>(u"formatDescription"), reader.required<double>(u"sampleRate"),
        reader.required<std::int64_t>(u"channelCount"), reader.required<std::int64_t>(u"bitRate"),
        reader.required<std::int64_t>(u"fileSize"), reader.required<bool>(u"isPlayable"));
}

} // namespace belvane::json
