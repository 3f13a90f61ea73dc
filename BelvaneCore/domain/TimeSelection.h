#pragma once

#include "BelvaneCore/json/Json.h"
#include "BelvaneCore/domain/RawValue.h"
#include "BelvaneCore/domain/TimeSelectionError.h"

namespace belvane {

// The end of the selection that a keyboard step or a boundary picker moves.
enum class SelectionBoundary { start, end };

QString toRaw(SelectionBoundary boundary);
template <>
std::optional<SelectionBoundary> fromRaw<SelectionBoundary>(QStringView raw);

// The three keyboard step sizes.
enum class KeyboardStep { fine, normal, coarse };

QString toRaw(KeyboardStep step);
template <>
std::optional<KeyboardStep> fromRaw<KeyboardStep>(QStringView raw);
template <>
std::span<const KeyboardStep> allCases<KeyboardStep>();
// 0.01, 0.1 or 1.0 seconds.
double seconds(KeyboardStep step);

// The stretch of the source a ringtone is cut from, in seconds. The validating
// constructor and set() keep it finite, inside 0...sourceDuration and 1 to 30 s
// long (with a tolerance of 1e-6 s); the edits clamp instead of throwing. A
// selection read from JSON, or made by unchecked(), is not checked at all.
class TimeSelection {
public:
    static constexpr double minimumDuration = 1.0;
    static constexpr double maximumDuration = 30.0;
    // Seconds by which a bound may pass a limit and still count as on it.
    static constexpr double tolerance = 0.000001;

    // The length rule with its tolerance, for lengths in seconds; a NaN is too long.
    static bool isTooShort(double length) { return length + tolerance < minimumDuration; }
    static bool isTooLong(double length) { return !(length - tolerance <= maximumDuration); }

    // Throws TimeSelectionError.
    TimeSelection(double start, double end, double sourceDuration);
    // The first 30 seconds, or the whole source when it is shorter; throws TimeSelectionError.
    static TimeSelection initial(double sourceDuration);
    // No rule applied: for stored selections and for views that hand over a
    // candidate the validating path checks later.
    static TimeSelection unchecked(double start, double end, double sourceDuration);
    // A copy with start and end replaced, unchecked; the source duration stays.
    TimeSelection withUncheckedBounds(double start, double end) const;

    double start() const { return m_start; }
    double end() const { return m_end; }
    double sourceDuration() const { return m_sourceDuration; }
    double duration() const { return m_end - m_start; }

    // Assigns both bounds, or throws TimeSelectionError and changes nothing.
    void set(double start, double end);
    // Never throw; arguments are finite times in seconds.
    void moveStart(double time);
    void moveEnd(double time);
    void setDuration(double duration);
    void nudge(SelectionBoundary boundary, double step);

    bool operator==(const TimeSelection&) const = default;

private:
    TimeSelection() = default;

    double m_start = 0;
    double m_end = 0;
    double m_sourceDuration = 0;
};

} // namespace belvane

template <>
struct belvane::json::Codec<belvane::SelectionBoundary> : RawEnumCodec<SelectionBoundary> {};
template <>
struct belvane::json::Codec<belvane::KeyboardStep> : RawEnumCodec<KeyboardStep> {};

// Keys "start", "end", "sourceDuration", all required; read as they stand.
template <>
struct belvane::json::Codec<belvane::TimeSelection> {
    static QJsonValue encode(const TimeSelection& selection);
    static TimeSelection decode(const QJsonValue& value);
};
