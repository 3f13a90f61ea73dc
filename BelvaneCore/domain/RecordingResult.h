#pragma once

#include "BelvaneCore/AudioDocument.h"
#include "BelvaneCore/Json.h"
#include "BelvaneCore/RecordingSession.h"

namespace belvane {

// A finished recording with the document it produced.
struct RecordingResult {
    RecordingSession session;
    AudioDocument document;

    RecordingResult(RecordingSession session, AudioDocument document)
        : session(std::move(session))
        , document(std::move(document))
    {
    }

    bool operator==(const RecordingResult&) const = default;
};

} // namespace belvane

template <>
struct belvane::json::Codec<belvane::RecordingResult> {
    static QJsonValue encode(const belvane::RecordingResult& value);
    static belvane::RecordingResult decode(const QJsonValue& value);
};
