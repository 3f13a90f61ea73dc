/*
 * Carries the id, source, start time and maximum duration of one recording, and declares its JSON
 * form. A session arrives with the Prepared event and is then copied through the Recording,
 * Stopping and Completed states.
 */
#pragma once

#include "BelvaneCore/domain/AudioSource.h"
#include "BelvaneCore/json/Json.h"

#include <QDateTime>
#include <QUuid>

namespace belvane {

// One recording that has started.
struct RecordingSession {
    QUuid id;
    // Must equal the source of the Preparing state, or the state machine refuses the session with
    // a source mismatch.
    AudioSource source;
    QDateTime startedAt;
    double maximumDuration; // seconds

    RecordingSession(QUuid id, AudioSource source, QDateTime startedAt, double maximumDuration)
        : id(id)
        , source(std::move(source))
        , startedAt(std::move(startedAt))
        , maximumDuration(maximumDuration)
    {
    }

    bool operator==(const RecordingSession&) const = default;
};

} // namespace belvane

template <>
struct belvane::json::Codec<belvane::RecordingSession> {
    static QJsonValue encode(const belvane::RecordingSession& value);
    static belvane::RecordingSession decode(const QJsonValue& value);
};
