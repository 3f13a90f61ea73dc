/*
 * Limits a requested recording length and converts a session to and from JSON. Decoding passes the
 * stored maximum on as it stands, without limitedDuration.
 */
#include "BelvaneCore/domain/RecordingSession.h"

#include "BelvaneCore/json/JsonRecord.h"

#include <algorithm>
#include <cmath>

namespace belvane {

double RecordingSession::limitedDuration(double maximumDuration)
{
    // Comparisons with NaN are false, so std::clamp would hand it through. Other values clamp
    // normally: 0.2 becomes 1, 3600 and infinity become 900.
    if (std::isnan(maximumDuration))
        return longestDuration;
    return std::clamp(maximumDuration, shortestDuration, longestDuration);
}

} // namespace belvane

namespace belvane::json {

QJsonValue Codec<RecordingSession>::encode(const RecordingSession& value)
{
    return ObjectWriter()
        .add(u"id", value.id)
        .add(u"source", value.source)
        .add(u"startedAt", value.startedAt)
        .add(u"maximumDuration", value.maximumDuration)
        .value();
}

RecordingSession Codec<RecordingSession>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    return RecordingSession(reader.required<QUuid>(u"id"), reader.required<AudioSource>(u"source"),
                            reader.required<QDateTime>(u"startedAt"),
                            reader.required<double>(u"maximumDuration"));
}

} // namespace belvane::json
