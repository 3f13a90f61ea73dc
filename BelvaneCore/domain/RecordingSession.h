#pragma once

#include "BelvaneCore/domain/AudioSource.h"
#include "BelvaneCore/json/Json.h"

#include <QDateTime>
#include <QUuid>

namespace belvane {

// One recording that has started.
struct RecordingSession {
    // The longest a recording may run, in seconds: 15 minutes. The editor asks
    // every session for it.
    static constexpr double longestDuration = 900.0;
    // The shortest maximum a capture session accepts, in seconds.
    static constexpr double shortestDuration = 1.0;

    // A requested maximum as a capture session holds it: within
    // shortestDuration...longestDuration; a NaN would never end the recording
    // and counts as the longest.
    static double limitedDuration(double maximumDuration);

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
