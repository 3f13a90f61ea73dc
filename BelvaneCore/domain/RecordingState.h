#pragma once

#include "BelvaneCore/domain/AudioSource.h"
#include "BelvaneCore/json/Json.h"
#include "BelvaneCore/domain/RecordingFailure.h"
#include "BelvaneCore/domain/RecordingResult.h"
#include "BelvaneCore/domain/RecordingSession.h"

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace belvane {

// The step a recording is in. The alternatives stand in their fixed order;
// the index is the case.
struct RecordingState {
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct RequestingPermission {
        AudioSource source;
        bool operator==(const RequestingPermission&) const = default;
    };
    struct Preparing {
        AudioSource source;
        bool operator==(const Preparing&) const = default;
    };
    struct Recording {
        RecordingSession session;
        bool operator==(const Recording&) const = default;
    };
    struct Stopping {
        RecordingSession session;
        bool operator==(const Stopping&) const = default;
    };
    struct Completed {
        RecordingResult result;
        bool operator==(const Completed&) const = default;
    };
    struct Cancelled {
        std::optional<AudioSource> source;
        bool operator==(const Cancelled&) const = default;
    };
    struct Failed {
        RecordingFailure failure;
        bool operator==(const Failed&) const = default;
    };
    using Value = std::variant<Idle, RequestingPermission, Preparing, Recording, Stopping,
                               Completed, Cancelled, Failed>;

    Value value;

    template <typename Case>
        requires std::is_constructible_v<Value, Case>
    RecordingState(Case c)
        : value(std::move(c))
    {
    }

    // True while permission is requested, the capture prepares, records or stops.
    bool isActive() const;
    // The source the state knows of; a completed recording keeps its source.
    std::optional<AudioSource> activeSource() const;
    // The case name as the JSON form writes it ("idle", "requestingPermission", ...).
    QString caseName() const;
    // Short readable text for transition errors, e.g. "completed(Aufnahme 1)".
    QString displayText() const;

    template <typename Case>
    bool is() const
    {
        return std::holds_alternative<Case>(value);
    }

    bool operator==(const RecordingState&) const = default;
};

// Short readable text of a source for transition errors, e.g. "file(song.mp3)".
QString displayText(const AudioSource& source);

} // namespace belvane

template <>
struct belvane::json::Codec<belvane::RecordingState> {
    static QJsonValue encode(const belvane::RecordingState& value);
    static belvane::RecordingState decode(const QJsonValue& value);
};
