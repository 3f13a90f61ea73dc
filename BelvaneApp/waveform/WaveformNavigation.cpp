/*
 * Converts between zoom factors, pixel offsets and seconds, holding no state of its own. The
 * functions share one scale, in which the content width stands for the whole duration. centreTime
 * therefore reads the time in the middle of the viewport, and scrollValue turns such a time back
 * into an offset at the new width.
 */
#include "BelvaneApp/waveform/WaveformNavigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace belvane::waveformNavigation {

namespace {

constexpr double kMinimumZoom = 1.0;
constexpr double kLowestMaxZoom = 12.0;
constexpr double kHighestMaxZoom = 240.0;
constexpr double kFitShare = 0.88;

int saturatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    const double limit = std::numeric_limits<int>::max();
    // The clamp must come before the cast, because converting a double outside the range of int is
    // undefined.
    return static_cast<int>(std::clamp(std::round(value), -limit, limit));
}

} // namespace

double maxZoom(double duration)
{
    // 600 s gives 40; 180 s or less stays at 12, and 3600 s or more stops at 240.
    const double zoom = duration / 30.0 * 2.0;
    if (std::isnan(zoom))
        return kLowestMaxZoom;
    return std::clamp(zoom, kLowestMaxZoom, kHighestMaxZoom);
}

double clampZoom(double wanted, double duration)
{
    if (std::isnan(wanted))
        return kMinimumZoom;
    return std::min(maxZoom(duration), std::max(kMinimumZoom, wanted));
}

int contentWidth(int viewportWidth, double zoom)
{
    const double width = std::max(0, viewportWidth);
    const double zoomed = std::isnan(zoom) ? width : width * zoom;
    return saturatedInt(std::max(width, zoomed));
}

double clampOffset(double offset, int contentWidth, int viewportWidth)
{
    if (!(offset > 0))
        return 0;
    return std::min(offset, static_cast<double>(std::max(0, contentWidth - viewportWidth)));
}

TimeRange visibleRange(int contentWidth, double offset, double viewportWidth, double zoom, double duration)
{
    const double width = std::max(1, contentWidth);
    // A viewport of 8 pixels or less is replaced by the share that the zoom implies. With content
    // 8000, viewport 800, offset 2000 and 100 s, the result is 25 to 35 s.
    const double viewport = viewportWidth > 8 ? viewportWidth : width / std::max(1.0, zoom);
    // A stale offset (right after zooming out) still gives start <= end.
    const double clampedOffset = std::clamp(std::isnan(offset) ? 0.0 : offset, 0.0, std::max(0.0, width - viewport));
    const double d = std::max(0.0, duration);
    const double end = std::min(d, d * (clampedOffset + viewport) / width);
    const double start = std::min(end, std::max(0.0, d * clampedOffset / width));
    return {start, end};
}

double fitZoom(double duration, double selectionLength)
{
    // A 30 s selection in 600 s gives 0.88 × 600 / 30 = 17.6; selections under a second count as
    // one second.
    const double zoom = std::max(kMinimumZoom, kFitShare * duration / std::max(1.0, selectionLength));
    return std::min(maxZoom(duration), std::isnan(zoom) ? kMinimumZoom : zoom);
}

double centreTime(double duration, double offset, double viewportWidth, double oldZoom)
{
    return duration * (offset + 0.5 * viewportWidth) / std::max(1.0, viewportWidth * oldZoom);
}

int scrollValue(WaveformScrollTarget target, double time, int contentWidth, int viewportWidth, double duration)
{
    if (target == WaveformScrollTarget::start)
        return 0;
    // The inverse of centreTime: 30 s of 100 s in 8000 pixels lies at 2400, less half of an
    // 800-pixel viewport gives 2000.
    const double value = contentWidth * time / std::max(duration, 0.001) - viewportWidth / 2.0;
    return std::clamp(saturatedInt(value), 0, std::max(0, contentWidth - viewportWidth));
}

std::optional<double> autoScrollDestination(double time, TimeRange visible, double duration)
{
    const double length = visible.end - visible.start;
    const double lengthFloor = std::max(length, 0.01);
    // For 25 to 35 s visible the margin is 0.8 s and the centre 30 s, so a drag at 34.5 s asks for
    // 31.2 s and one at 25.5 s for 28.8 s.
    const double margin = length >= 0.01 ? std::max(0.08 * length, 0.05) : 0.05;
    const double centre = (visible.start + visible.end) / 2;
    if (time <= visible.start + margin)
        return std::max(0.0, centre - 0.12 * lengthFloor);
    if (time >= visible.end - margin)
        return std::min(centre + 0.12 * lengthFloor, duration);
    return std::nullopt;
}

bool isNewAutoScrollDestination(double destination, double last, TimeRange visible)
{
    const double lengthFloor = std::max(visible.end - visible.start, 0.01);
    // With 10 s visible, moves under 0.4 s are dropped; the negated comparison lets a NaN count as
    // new.
    return !(std::abs(destination - last) < 0.04 * lengthFloor);
}

} // namespace belvane::waveformNavigation
