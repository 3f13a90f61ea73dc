/*
 * Holds why a recording failed and declares how that is written to and read from JSON. The state
 * machine builds one when permission is denied or a failure event arrives, and it then lives
 * inside RecordingState::Failed.
 */
#pragma once

#include "BelvaneCore/domain/AudioSource.h"
#include "BelvaneCore/json/Json.h"

#include <QString>

#include <optional>

namespace belvane {

// What went wrong with a recording; source is absent when nothing was recorded.
struct RecordingFailure {
    std::optional<AudioSource> source;
    QString message;
    std::optional<QString> recoverySuggestion;

    // The parameters hide the fields of the same name, so the std::move calls take from the
    // parameters.
    RecordingFailure(std::optional<AudioSource> source, QString message,
                     std::optional<QString> recoverySuggestion)
        : source(std::move(source))
        , message(std::move(message))
        , recoverySuggestion(std::move(recoverySuggestion))
    {
    }

    bool operator==(const RecordingFailure&) const = default;
};

} // namespace belvane

template <>
struct belvane::json::Codec<belvane::RecordingFailure> {
    static QJsonValue encode(const belvane::RecordingFailure& value);
    static belvane::RecordingFailure decode(const QJsonValue& value);
};
