/*
 * Represents one recording event as a variant of nine cases, five with data and four without. A
 * case converts implicitly to an event, and caseName and displayText then read the active
 * alternative. The order of the alternatives matters, because caseName uses the index to look up
 * its name table.
 */
#pragma once

#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/domain/AudioSource.h"
#include "BelvaneCore/domain/RecordingSession.h"

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace belvane {

// Everything that moves a recording from one state to the next.
struct RecordingEvent {
    struct StartRequested {
        AudioSource source;
        bool operator==(const StartRequested&) const = default;
    };
    struct PermissionDenied {
        QString message;
        bool operator==(const PermissionDenied&) const = default;
    };
    struct Prepared {
        RecordingSession session;
        bool operator==(const Prepared&) const = default;
    };
    struct Finished {
        AudioDocument document;
        bool operator==(const Finished&) const = default;
    };
    struct Failed {
        QString message;
        // When empty, displayText shows the message alone.
        std::optional<QString> recoverySuggestion;
        bool operator==(const Failed&) const = default;
    };
    // Cases without data still need their own equality, since comparing the variant requires it of
    // each alternative.
    struct PermissionGranted {
        bool operator==(const PermissionGranted&) const = default;
    };
    struct StopRequested {
        bool operator==(const StopRequested&) const = default;
    };
    struct CancelRequested {
        bool operator==(const CancelRequested&) const = default;
    };
    struct Reset {
        bool operator==(const Reset&) const = default;
    };
    using Value = std::variant<StartRequested, PermissionDenied, Prepared, Finished, Failed,
                               PermissionGranted, StopRequested, CancelRequested, Reset>;

    Value value;

    // Accepts only types the variant can be built from, so a plain RecordingEvent::Reset {} can be
    // passed where an event is expected.
    template <typename Case>
        requires std::is_constructible_v<Value, Case>
    RecordingEvent(Case c)
        : value(std::move(c))
    {
    }

    QString caseName() const;
    // Short readable text for transition errors, e.g. "permissionDenied(message: ...)".
    QString displayText() const;

    // Compares the active case first and then its data, so StopRequested and Reset differ although
    // both are empty.
    bool operator==(const RecordingEvent&) const = default;
};

} // namespace belvane
