/*
 * Turns a RecordingFailure into a JSON object and back, using the same three keys both ways. The
 * message is read as required and the other two as optional, matching the std::optional fields.
 */
#include "BelvaneCore/domain/RecordingFailure.h"

#include "BelvaneCore/json/JsonRecord.h"

namespace belvane::json {

QJsonValue Codec<RecordingFailure>::encode(const RecordingFailure& value)
{
    return ObjectWriter()
        .add(u"source", value.source)
        .add(u"message", value.message)
        .add(u"recoverySuggestion", value.recoverySuggestion)
        .value();
}

RecordingFailure Codec<RecordingFailure>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    return RecordingFailure(reader.optional<AudioSource>(u"source"), reader.required<QString>(u"message"),
                            reader.optional<QString>(u"recoverySuggestion"));
}

} // namespace belvane::json
