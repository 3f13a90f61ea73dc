#pragma once

#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace belvane {

// One tile of the detail waveform: its place in content pixels and the
// stretch of time, [start, end), between its edges.
struct WaveformTileSpec {
    int index = 0;
    int x = 0;
    int width = 1;
    double start = 0;
    double end = 0;
};

struct WaveformGridLine {
    double time = 0;
    // Pixels from the tile's left edge.
    double x = 0;
    QString label;
};

// Where a tile's envelope lies: columns spread from x `left` over `width`
// pixels, built from samples [firstSample, endSample).
struct WaveformEnvelopeGeometry {
    double left = 0;
    double width = 1;
    std::size_t firstSample = 0;
    std::size_t endSample = 0;
    int columns = 1;
};

namespace waveformTiles {

constexpr int tileWidth = 768;

// max(1, ceil(contentWidth / tileWidth)).
int tileCount(int contentWidth, int width = tileWidth);
WaveformTileSpec tileAt(int index, int contentWidth, double duration, int width = tileWidth);
// Seconds between grid lines for a span shown over `width` pixels: about one per 80 pixels.
double gridStep(double span, double width);
// The lines of [start, end] at whole multiples of the step, labelled in whole
// seconds ("01:05"), or below a second's step in tenths ("00:00.5") or, for
// the quarter step, hundredths ("00:00.25").
std::vector<WaveformGridLine> gridLines(double start, double end, double width);
// One sample per column: the samples themselves when there are no more than
// `count`, else the peak maximum and the RMS power mean of each column's share.
std::vector<WaveformSample> reduceColumns(const std::vector<WaveformSample>& samples, std::size_t first,
                                          std::size_t end, int count);
// None when the tile shows nothing of the covered stretch [0, coverage).
std::optional<WaveformEnvelopeGeometry> envelopeGeometry(std::size_t sampleCount, double coverage, double start,
                                                         double end, double width);

} // namespace waveformTiles

} // namespace belvane
