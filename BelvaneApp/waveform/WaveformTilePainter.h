#pragma once

#include "BelvaneApp/waveform/WaveformTileGeometry.h"

#include <QPixmap>

#include <vector>

class QFont;
class QPainter;
class QPalette;
class QSizeF;

namespace belvane::waveformTiles {

// The RMS band, then the peak band over it, of the stretch [start, end) in a
// tile of `size`; nothing after `coverage` seconds.
void drawEnvelope(QPainter& painter, const QSizeF& size, const std::vector<WaveformSample>& samples, double coverage,
                  double start, double end);
// The tile's grid lines with their labels at (x + 4, 9).
void drawGrid(QPainter& painter, const QSizeF& size, double start, double end, const QPalette& palette,
              const QFont& font);
// The envelope of one tile in a transparent pixmap of `height` at `dpr`.
QPixmap renderEnvelopeTile(const std::vector<WaveformSample>& samples, double coverage, const WaveformTileSpec& tile,
                           int height, qreal dpr);

} // namespace belvane::waveformTiles
