/*
 * Turns pointer positions over the waveform into selection edits, seeks and boundary choices, and
 * works out where the two time flags go. press records what was hit and where, move recalculates
 * the result from that record, and release reports it through the callbacks. While a drag changes
 * the selection, the new one lives only in m_transient, which displayedSelection prefers;
 * onSetSelection is called on release, whereas playhead drags seek on every move. The results
 * depend on m_width and on the values from setTimeline, so these must be current before pointer
 * input is handled.
 */
#include "BelvaneApp/waveform/WaveformContentLogic.h"

#include <algorithm>
#include <cmath>

namespace belvane {

namespace {

constexpr double kDurationFloor = 0.001;
constexpr double kMinimumSpan = TimeSelection::minimumDuration;
constexpr double kMaximumSpan = TimeSelection::maximumDuration;

void call(const std::function<void(double)>& callback, double value)
{
    // Calling an empty std::function throws, so callbacks that were not set are skipped.
    if (callback)
        callback(value);
}

std::optional<TimeSelection> validated(double start, double end, double duration)
{
    // The constructor rejects a selection that breaks its rules by throwing. Returning nullopt
    // instead clears m_transient, and the stored selection is displayed again.
    try {
        return TimeSelection(start, end, duration);
    } catch (const TimeSelectionError&) {
        return std::nullopt;
    }
}

// The left edge of a span `width` wide centred on `centre`, inside [low, high].
double centredWithin(double centre, double width, double low, double high)
{
    // In a range of 0 to 100 a width of 40 centred on 95 starts at 60, and centred on 5 it starts
    // at 0. The outer max lets the low edge win when the span is wider than the range.
    return std::max(low, std::min(centre - width / 2, high - width));
}

} // namespace

namespace waveformFlags {

WaveformFlagPlacement place(double startX, double endX, const QSizeF& startSize, const QSizeF& endSize,
                            double contentWidth)
{
    const double low = edge;
    // In content narrower than both margins the range shrinks to a point instead of turning round.
    const double high = std::max(contentWidth - edge, low);
    double startLeft = centredWithin(startX, startSize.width(), low, high);
    double endLeft = centredWithin(endX, endSize.width(), low, high);
    if (startLeft + startSize.width() + gap > endLeft) {
        // Side by side around the middle between the lines, moved in where an edge is near.
        const double pair = startSize.width() + gap + endSize.width();
        startLeft = centredWithin((startX + endX) / 2, pair, low, high);
        endLeft = startLeft + startSize.width() + gap;
    }
    return {QRectF(QPointF(startLeft, 0), startSize), QRectF(QPointF(endLeft, 0), endSize)};
}

bool labelIsClear(const QRectF& label, const WaveformFlagPlacement& flags)
{
    // Rectangles that only share an edge do not intersect, so a label touching a flag still counts
    // as clear.
    return !label.intersects(flags.start) && !label.intersects(flags.end);
}

} // namespace waveformFlags

void WaveformContentLogic::setTimeline(double duration, std::optional<TimeSelection> selection, double playhead)
{
    // Leaves m_drag and m_transient alone, so an update during a drag does not replace the
    // selection being dragged.
    m_duration = duration;
    m_selection = std::move(selection);
    m_playhead = playhead;
}

const std::optional<TimeSelection>& WaveformContentLogic::displayedSelection() const
{
    return m_transient ? m_transient : m_selection;
}

double WaveformContentLogic::xOf(double time) const
{
    const double fraction = time / std::max(m_duration, kDurationFloor);
    // In 800 px and 60 s, 15 s lies at 200; times outside the file land on its edges. NaN is
    // replaced first because std::clamp would let it through.
    return m_width * std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
}

double WaveformContentLogic::timeAt(double x) const
{
    // Before the view has a usable width 1 stands in for it, which avoids dividing by zero.
    const double width = m_width > 1 ? m_width : 1;
    const double fraction = x / width;
    return std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0) * m_duration;
}

double WaveformContentLogic::handleStripLeft(double boundaryX) const
{
    // Centred on the boundary but pushed inwards at the edges, so a handle at 0 or at the very end
    // keeps its full width for grabbing.
    return std::min(std::max(m_width - handleStripWidth, 0.0), std::max(boundaryX - handleStripWidth / 2, 0.0));
}

double WaveformContentLogic::playheadStripLeft() const
{
    return std::min(std::max(xOf(m_playhead) - playheadStripWidth / 2, 0.0), std::max(m_width - playheadStripWidth, 0.0));
}

WaveformHit WaveformContentLogic::hitTest(double x) const
{
    const auto within = [x](double left, double width) { return x >= left && x < left + width; };
    // The order of the tests decides overlaps: the playhead wins over a handle beneath it, and in
    // a narrow selection the end handle wins over the start handle.
    if (within(playheadStripLeft(), playheadStripWidth))
        return WaveformHit::playhead;
    const auto& selection = displayedSelection();
    if (!selection)
        return WaveformHit::background;
    const double startX = xOf(selection->start());
    const double endX = xOf(selection->end());
    if (within(handleStripLeft(endX), handleStripWidth))
        return WaveformHit::endHandle;
    if (within(handleStripLeft(startX), handleStripWidth))
        return WaveformHit::startHandle;
    if (x >= startX && x <= endX)
        return WaveformHit::body;
    return WaveformHit::background;
}

double WaveformContentLogic::timePerPixel() const
{
    // 60 s over 800 px makes 0.075 s per pixel.
    return m_duration / std::max(m_width, 1.0);
}

void WaveformContentLogic::press(double x)
{
    // Must come before the hit test: it drops the transient of an unfinished drag, so the test
    // sees the stored selection.
    cancel();
    Drag drag;
    drag.target = hitTest(x);
    drag.pressX = x;
    switch (drag.target) {
    case WaveformHit::startHandle:
        // The selection can be dereferenced because hitTest reports a handle only when there is
        // one.
        drag.origin = displayedSelection()->start();
        break;
    case WaveformHit::endHandle:
        drag.origin = displayedSelection()->end();
        break;
    case WaveformHit::playhead:
        drag.origin = m_playhead;
        break;
    case WaveformHit::body:
        // Both ends move together, so the whole selection is kept rather than one time.
        drag.bodyOrigin = displayedSelection();
        break;
    case WaveformHit::background:
        drag.origin = timeAt(x);
        break;
    }
    m_drag = drag;
    // The handle and playhead drags start at the press, like a gesture without a minimum distance.
    move(x);
}

void WaveformContentLogic::move(double x)
{
    if (!m_drag)
        return;
    Drag& drag = *m_drag;
    drag.lastX = x;
    // The whole distance since the press, not the step since the last move, so rounding does not
    // add up and returning to the press point gives the original position.
    const double dx = x - drag.pressX;
    switch (drag.target) {
    case WaveformHit::startHandle:
    case WaveformHit::endHandle:
        moveHandle(drag, dx);
        break;
    case WaveformHit::body:
        moveBody(drag, dx);
        break;
    case WaveformHit::playhead:
        movePlayhead(drag, dx);
        break;
    case WaveformHit::background:
        moveBackground(drag, x, dx);
        break;
    }
}

void WaveformContentLogic::moveHandle(Drag& drag, double dx)
{
    auto base = displayedSelection();
    if (!base)
        return;
    const bool isStart = drag.target == WaveformHit::startHandle;
    const SelectionBoundary boundary = isStart ? SelectionBoundary::start : SelectionBoundary::end;
    if (m_callbacks.onSelectBoundary)
        m_callbacks.onSelectBoundary(boundary);
    // At 0.075 s per pixel, dragging 40 px from a boundary at 10 s asks for 13 s.
    const double time = drag.origin + dx * timePerPixel();
    if (isStart)
        base->moveStart(time);
    else
        base->moveEnd(time);
    m_transient = base;
    // Reports the boundary read back from the selection, not the time that was asked for.
    call(m_callbacks.onDragPosition, isStart ? base->start() : base->end());
}

void WaveformContentLogic::moveBody(Drag& drag, double dx)
{
    // The threshold applies only until it is first passed; afterwards small distances move the
    // selection too, so it can be brought back near its origin.
    if (!drag.bodyMoved && std::abs(dx) < dragThreshold)
        return;
    drag.bodyMoved = true;
    if (!drag.bodyOrigin)
        return;
    const double delta = dx * timePerPixel();
    const double length = drag.bodyOrigin->end() - drag.bodyOrigin->start();
    // The length is kept at both ends of the file: in 60 s, moving 50 to 55 s by 8 s stops at 55
    // to 60.
    const double start = std::min(m_duration - length, std::max(drag.bodyOrigin->start() + delta, 0.0));
    // Rounding may put start + length an ulp past the end; the length rules tolerate far more.
    const double end = std::min(start + length, m_duration);
    m_transient = validated(start, end, m_duration);
    // Reports the edge that leads in the direction of the drag.
    call(m_callbacks.onDragPosition, delta < 0 ? start : end);
}

void WaveformContentLogic::movePlayhead(const Drag& drag, double dx)
{
    const double time = drag.origin + dx * timePerPixel();
    call(m_callbacks.onSeek, time);
    call(m_callbacks.onDragPosition, time);
}

void WaveformContentLogic::moveBackground(const Drag& drag, double x, double dx)
{
    if (std::abs(dx) < dragThreshold)
        return;
    const double time = timeAt(x);
    const double origin = drag.origin;
    const double span = std::max(time, origin) - std::min(time, origin);
    // Too short to be a valid selection, so m_transient is left as it is.
    if (span < kMinimumSpan)
        return;
    double start = origin;
    double end = origin;
    if (time >= origin) {
        // The press point stays fixed and the far end stops at the maximum: were that 30 s, a drag
        // from 10 to 50 s would select 10 to 40.
        end = std::min(time, origin + kMaximumSpan);
        if (m_callbacks.onSelectBoundary)
            m_callbacks.onSelectBoundary(SelectionBoundary::end);
    } else {
        start = std::max(origin - std::min(span, kMaximumSpan), 0.0);
        if (m_callbacks.onSelectBoundary)
            m_callbacks.onSelectBoundary(SelectionBoundary::start);
    }
    m_transient = validated(start, end, m_duration);
    call(m_callbacks.onDragPosition, time);
}

void WaveformContentLogic::release(double x)
{
    if (!m_drag)
        return;
    // Takes in the final position, which no earlier move may have reported.
    move(x);
    const Drag drag = *m_drag;
    // Compares only press and release. A background drag that returns to its starting point is
    // therefore a click and its transient is dropped, whereas a body drag that has once moved is
    // still committed.
    const bool isClick = std::abs(x - drag.pressX) < dragThreshold;
    switch (drag.target) {
    case WaveformHit::background:
    case WaveformHit::body:
        // A press on the body that never moved far enough is a click, like one beside it.
        if (isClick && (drag.target == WaveformHit::background || !drag.bodyMoved))
            call(m_callbacks.onSeek, timeAt(x));
        else
            commitTransient();
        break;
    case WaveformHit::startHandle:
    case WaveformHit::endHandle:
        commitTransient();
        break;
    case WaveformHit::playhead:
        break;
    }
    finish();
}

void WaveformContentLogic::commitTransient()
{
    // Has to run before finish, which clears m_transient. Without a transient the stored selection
    // stays untouched.
    if (m_transient && m_callbacks.onSetSelection)
        m_callbacks.onSetSelection(m_transient->start(), m_transient->end());
}

void WaveformContentLogic::cancel()
{
    // Without a drag nothing happens, so onDragEnded is not called either.
    if (m_drag)
        finish();
}

void WaveformContentLogic::releaseWhereLastSeen()
{
    // Completes a drag without a release position by using the last x that move saw.
    if (m_drag)
        release(m_drag->lastX);
}

void WaveformContentLogic::adjustBoundary(SelectionBoundary boundary, double time)
{
    // Changes a boundary without a drag: it is selected first, then moved, and m_transient is not
    // involved.
    if (m_callbacks.onSelectBoundary)
        m_callbacks.onSelectBoundary(boundary);
    call(boundary == SelectionBoundary::start ? m_callbacks.onMoveStart : m_callbacks.onMoveEnd, time);
}

void WaveformContentLogic::seek(double time)
{
    call(m_callbacks.onSeek, time);
}

void WaveformContentLogic::finish()
{
    // The state is cleared before the callback, so code run by onDragEnded already sees the stored
    // selection and no drag.
    m_drag.reset();
    m_transient.reset();
    if (m_callbacks.onDragEnded)
        m_callbacks.onDragEnded();
}

} // namespace belvane
