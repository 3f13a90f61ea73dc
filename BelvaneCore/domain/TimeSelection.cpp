/*
 * Keeps the rules for the stretch cut from a source, and the text and JSON forms that go with it.
 * The constructor and initial() end in set(), which throws on a broken rule; the move methods and
 * setDuration clamp instead, and nudge goes through the move methods. Clamping builds on the
 * bounds already held, so a selection from unchecked() or from JSON can still break a rule after
 * an edit.
 */
#include "BelvaneCore/domain/TimeSelection.h"

#include "BelvaneCore/json/JsonRecord.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace belvane {

namespace {
// Serves both fromRaw and allCases; the span allCases returns points into it.
constexpr std::array steps { KeyboardStep::fine, KeyboardStep::normal, KeyboardStep::coarse };
using Kind = TimeSelectionError::Kind;
} // namespace

QString toRaw(SelectionBoundary boundary)
{
    return boundary == SelectionBoundary::start ? QStringLiteral("start") : QStringLiteral("end");
}

template <>
std::optional<SelectionBoundary> fromRaw<SelectionBoundary>(QStringView raw)
{
    if (raw == u"start")
        return SelectionBoundary::start;
    if (raw == u"end")
        return SelectionBoundary::end;
    return std::nullopt;
}

QString toRaw(KeyboardStep step)
{
    switch (step) {
    case KeyboardStep::fine: return QStringLiteral("fine");
    case KeyboardStep::normal: return QStringLiteral("normal");
    case KeyboardStep::coarse: return QStringLiteral("coarse");
    }
    return {};
}

template <>
std::optional<KeyboardStep> fromRaw<KeyboardStep>(QStringView raw)
{
    for (const KeyboardStep step : steps) {
        if (toRaw(step) == raw)
            return step;
    }
    return std::nullopt;
}

template <>
std::span<const KeyboardStep> allCases<KeyboardStep>()
{
    return steps;
}

double seconds(KeyboardStep step)
{
    switch (step) {
    case KeyboardStep::fine: return 0.01;
    case KeyboardStep::normal: return 0.1;
    case KeyboardStep::coarse: return 1.0;
    }
    return 0;
}

TimeSelection::TimeSelection(double start, double end, double sourceDuration)
{
    // A NaN passes the comparison with the minimum, so std::isfinite has to catch it.
    if (!std::isfinite(sourceDuration) || sourceDuration < minimumDuration)
        throw TimeSelectionError(Kind::sourceTooShort);
    // Stored before set() runs, which compares the end with it.
    m_sourceDuration = sourceDuration;
    set(start, end);
}

TimeSelection TimeSelection::initial(double sourceDuration)
{
    return TimeSelection(0, std::min(sourceDuration, maximumDuration), sourceDuration);
}

TimeSelection TimeSelection::unchecked(double start, double end, double sourceDuration)
{
    TimeSelection selection;
    selection.m_start = start;
    selection.m_end = end;
    selection.m_sourceDuration = sourceDuration;
    return selection;
}

TimeSelection TimeSelection::withUncheckedBounds(double start, double end) const
{
    return unchecked(start, end, m_sourceDuration);
}

// All checks come before the two assignments, so a throw leaves the old bounds. Finiteness is
// tested first; a NaN would otherwise be reported as outOfBounds.
void TimeSelection::set(double start, double end)
{
    if (!std::isfinite(start) || !std::isfinite(end))
        throw TimeSelectionError(Kind::nonFinite);
    if (!(start >= 0 && end <= m_sourceDuration))
        throw TimeSelectionError(Kind::outOfBounds);
    // In binary floating point 2.3 - 1.3 falls just short of 1; the tolerance lets it pass.
    if (isTooShort(end - start))
        throw TimeSelectionError(Kind::tooShort);
    if (isTooLong(end - start))
        throw TimeSelectionError(Kind::tooLong);
    m_start = start;
    m_end = end;
}

void TimeSelection::moveStart(double time)
{
    // The outer bound keeps the start at 0 or later even when the end lies
    // less than a second into the source.
    m_start = std::max(0.0, std::min(m_end - minimumDuration, std::max(time, 0.0)));
    // The moved start wins and pulls the end along: from 20 to 50, moveStart(5) gives 5 to 35.
    if (m_end - m_start > maximumDuration)
        m_end = m_start + maximumDuration;
}

void TimeSelection::moveEnd(double time)
{
    // The source's end is the outer bound, so it wins over the minimum length.
    m_end = std::min(m_sourceDuration, std::max(time, m_start + minimumDuration));
    // Here the start follows: from 10 to 20 in a source of 100, moveEnd(60) gives 30 to 60.
    if (m_end - m_start > maximumDuration)
        m_start = m_end - maximumDuration;
}

void TimeSelection::setDuration(double duration)
{
    const double clamped = duration <= minimumDuration ? minimumDuration : std::min(duration, maximumDuration);
    // The start stays and the source's end cuts the length: 20 seconds asked from 35 in a source
    // of 40 gives 35 to 40.
    m_end = std::min(m_sourceDuration, m_start + clamped);
    if (m_end - m_start < minimumDuration)
        m_start = std::max(m_end - minimumDuration, 0.0);
}

void TimeSelection::nudge(SelectionBoundary boundary, double step)
{
    if (boundary == SelectionBoundary::start)
        moveStart(m_start + step);
    else
        moveEnd(m_end + step);
}

} // namespace belvane

namespace belvane::json {

QJsonValue Codec<TimeSelection>::encode(const TimeSelection& selection)
{
    return ObjectWriter()
        .add(u"start", selection.start())
        .add(u"end", selection.end())
        .add(u"sourceDuration", selection.sourceDuration())
        .value();
}

TimeSelection Codec<TimeSelection>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    // Uses unchecked(), so a stored stretch of 45 seconds loads, where the constructor would throw
    // tooLong.
    return TimeSelection::unchecked(reader.required<double>(u"start"), reader.required<double>(u"end"),
        reader.required<double>(u"sourceDuration"));
}

} // namespace belvane::json
