// Frames of the detail waveform of a 3-hour file: scrolling at the largest
// zoom (tiles come into view and are drawn once, then reused) and the whole
// file with a moving playhead. Prints the slower case's mean frame time.
#include "BelvaneApp/waveform/WaveformContentView.h"
#include "BelvaneApp/waveform/WaveformNavigation.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kDuration = 3 * 3600;
constexpr int kViewportWidth = 1200;
constexpr int kHeight = 290;
// What the analysis keeps of any file.
constexpr std::size_t kSampleCount = 24000;

// Mean seconds per frame under each case's name, filled by paintFrames and read by main after the
// benchmarks have run.
std::map<std::string, double> g_frameSeconds;

// Built on the first call and kept until the program ends, since the view is handed a pointer to
// it. The peaks stay within 0.55 ± 0.4, that is 0.15 to 0.95, and the second value is 0.6 of the
// peak: the first sample is 0.55 and 0.33.
const std::vector<belvane::WaveformSample>& envelope()
{
    static const std::vector<belvane::WaveformSample> samples = [] {
        std::vector<belvane::WaveformSample> made;
        made.reserve(kSampleCount);
        for (std::size_t i = 0; i < kSampleCount; ++i) {
            const double phase = static_cast<double>(i);
            const auto peak = static_cast<float>(0.55 + 0.4 * std::sin(phase * 0.013) * std::cos(phase * 0.0007));
            made.emplace_back(peak, peak * 0.6F);
        }
        return made;
    }();
    return samples;
}

void paintFrames(benchmark::State& state, double zoom, int scrollStep, const std::string& name)
{
    belvane::WaveformContentView view;
    view.resize(kViewportWidth, kHeight);
    view.setWaveform(&envelope(), 1, kDuration);
    view.setTimeline(kDuration, belvane::TimeSelection(5400, 5430, kDuration), 5400);
    const int contentWidth = belvane::waveformNavigation::contentWidth(kViewportWidth, zoom);
    QImage frame(kViewportWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    double offset = 0;
    double playhead = 5400;
    double total = 0;
    for (auto _ : state) {
        // Scroll position and playhead are set before the clock starts, so the printed figure
        // covers the fill and the render but not these setters. The benchmark's own time per
        // iteration includes them.
        view.setScrollGeometry(contentWidth, offset);
        view.setTimeline(kDuration, belvane::TimeSelection(5400, 5430, kDuration), playhead);
        const auto start = Clock::now();
        frame.fill(Qt::white);
        QPainter painter(&frame);
        view.render(&painter);
        // Ended inside the timed span, so that any work the painter finishes at its end is
        // counted.
        painter.end();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        // Wraps to the start when the scroll range is used up. The lower bound of 1 keeps the
        // divisor from being zero when the content is no wider than the viewport; with a step of 0
        // the offset then stays 0.
        offset = std::fmod(offset + scrollStep, std::max(1, contentWidth - kViewportWidth));
        // Over 600 frames the playhead moves 30 seconds, from 5400 towards 5430, so it stays
        // within the selection.
        playhead += 0.05;
    }
    g_frameSeconds[name] = total / static_cast<double>(state.iterations());
    state.counters["tiles-drawn"] = static_cast<double>(view.renderedTileCount());
}

void largestZoom(benchmark::State& state)
{
    // At 24 pixels a frame, a full viewport width of 1200 pixels passes in 50 frames, so most of
    // each frame was already visible in the one before.
    paintFrames(state, belvane::waveformNavigation::maxZoom(kDuration), 24, "largest-zoom");
}

void wholeFile(benchmark::State& state)
{
    paintFrames(state, 1, 0, "whole-file");
}

} // namespace

BENCHMARK(largestZoom)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(wholeFile)->Unit(benchmark::kMillisecond)->Iterations(600);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, seconds] : g_frameSeconds)
        std::printf("waveform-paint-ms = %.2f (%s)\n", seconds * 1000, name.c_str());
    // Stays 0 when no case ran, for instance when a filter on the command line excluded both.
    double worst = 0;
    for (const auto& entry : g_frameSeconds)
        worst = std::max(worst, entry.second);
    std::printf("waveform-paint-ms = %.2f\n", worst * 1000);
    return 0;
}
