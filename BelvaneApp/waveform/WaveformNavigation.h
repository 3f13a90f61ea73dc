#pragma once

#include <optional>

namespace belvane {

// Which edge of the content a scroll request lines up: the leading edge, or a
// time centred in the viewport.
enum class WaveformScrollTarget { start, navigation };

// The visible stretch of the time line, in seconds; start never lies after end.
struct TimeRange {
    double start = 0;
    double end = 0;

    bool contains(double time) const { return time >= start && time <= end; }
};

// The arithmetic of the detail waveform's scrolling and zooming, kept apart
// from the widgets. Widths and offsets are in pixels, times in seconds.
namespace waveformNavigation {

// The zoom limit for a displayed duration: duration / 30 × 2 within 12...240.
double maxZoom(double duration);
// The zoom `wanted` kept within 1...maxZoom(duration); NaN reads as 1.
double clampZoom(double wanted, double duration);
// max(W, W × zoom), rounded once to whole pixels.
int contentWidth(int viewportWidth, double zoom);
// The bar value kept within 0...max(0, contentWidth − viewportWidth); NaN reads as 0.
double clampOffset(double offset, int contentWidth, int viewportWidth);
TimeRange visibleRange(int contentWidth, double offset, double viewportWidth, double zoom, double duration);
// The zoom at which `selectionLength` fills 88 % of the viewport.
double fitZoom(double duration, double selectionLength);
// The time in the middle of the viewport before a zoom change.
double centreTime(double duration, double offset, double viewportWidth, double oldZoom);
// The bar value that shows `time` centred (navigation) or the content's start.
int scrollValue(WaveformScrollTarget target, double time, int contentWidth, int viewportWidth, double duration);
// Where a drag at `time` near an edge of `visible` wants the view's centre;
// none when the time is not within the edge margin.
std::optional<double> autoScrollDestination(double time, TimeRange visible, double duration);
// True when `destination` is far enough from the last one to scroll again.
bool isNewAutoScrollDestination(double destination, double last, TimeRange visible);

} // namespace waveformNavigation

} // namespace belvane
