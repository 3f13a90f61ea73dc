/*
 * Pairs a recording session with the audio document made from it and declares their JSON form. The
 * state machine builds the pair on the Finished event, taking the session from its Stopping state
 * and the document from the event.
 */
#pragma once

#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/json/Json.h"
#include "BelvaneCore/domain/RecordingSession.h"

namespace belvane {

// A finished recording with the document it produced.
struct RecordingResult {
    // RecordingState::activeSource() reads the source of a completed recording from here.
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
