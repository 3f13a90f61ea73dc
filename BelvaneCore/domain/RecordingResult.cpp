/*
 * Writes a RecordingResult as a JSON object with its session and document nested under two keys,
 * and reads it back. Both parts are read as required.
 */
#include "BelvaneCore/domain/RecordingResult.h"

#include "BelvaneCore/json/JsonRecord.h"

namespace belvane::json {

QJsonValue Codec<RecordingResult>::encode(const RecordingResult& value)
{
    return ObjectWriter().add(u"session", value.session).add(u"document", value.document).value();
}

RecordingResult Codec<RecordingResult>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    return RecordingResult(reader.required<RecordingSession>(u"session"),
                           reader.required<AudioDocument>(u"document"));
}

} // namespace belvane::json
