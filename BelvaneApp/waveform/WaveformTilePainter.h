#pragma once

#include "BelvaneApp/waveform/WaveformTileGeometry.h"

#include <QPixmap>

#include <functional>
#include <vector>

class QFont;
class QPainter;
class QPalette;
class QRectF;
class QSizeF;

namespace belvane::waveformTiles {

// The RMS band, then the peak band over it, of the stretch [start, end) in a
// tile of `size`; nothing after `coverage` seconds.
void drawEnvelope(QPainter& painter, const QSizeF& size, const std::vector<WaveformSample>& samples, double coverage,
                  double start, double end);
// Where a grid line's label lies in its tile: from (x + 4, 9), one line of `font`.
QRectF gridLabelRect(const WaveformGridLine& line, const QFont& font);
// The tile's grid lines with their labels at (x + 4, 9); `showsLabel` (tile
// coordinates) decides which labels are drawn.
void drawGrid(QPainter& painter, const QSizeF& size, double start, double end, const QPalette& palette,
              const QFont& font, const std::function<bool(const QRectF&)>& showsLabel);
// The envelope of one tile in a transparent pixmap of `height` at `dpr`.
QPixmap renderEnvelopeTile(const std::vector<WaveformSample>& samples, double coverage, const WaveformTileSpec& tile,
                           int height, qreal dpr);

} // namespace belvane::waveformTiles
