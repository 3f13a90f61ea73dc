#pragma once

#include "BelvaneCore/domain/TimeSelection.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace belvane {

// The whole file in one small strip: the peak outline of its analysed part,
// the selection as a tinted band and a frame around what the detail view
// shows. Pressing or dragging in it asks to go to the time under the pointer.
class OverviewWaveformView : public QWidget {
    Q_OBJECT
public:
    explicit OverviewWaveformView(QWidget* parent = nullptr);

    // `samples` are spread evenly over 0 ... `coverage` seconds of a time line
    // `duration` seconds long; `revision` changes whenever they do, so equal
    // revisions skip the redraw. The samples are read in place, never copied:
    // they stay owned by the caller and must outlive their use here (null for none).
    void setWaveform(const std::vector<WaveformSample>* samples, std::uint64_t revision, double duration,
                     double coverage);
    const std::vector<WaveformSample>& samples() const;
    void setSelection(const std::optional<TimeSelection>& selection);
    // The visible part of the detail view as fractions of the strip's width.
    void setViewport(double startFraction, double lengthFraction);

    double duration() const { return m_duration; }
    double viewportStartFraction() const { return m_viewportStart; }
    double viewportLengthFraction() const { return m_viewportLength; }
    // Where the band and the viewport frame lie in the strip, for the tests.
    std::optional<QRectF> selectionBandRect() const;
    QRectF viewportRect() const;
    // The x positions of the peak lines the strip draws at its current width.
    std::vector<double> peakLineXs() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void navigateRequested(double time);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct CanvasKey {
        const std::vector<WaveformSample>* samples = nullptr;
        std::size_t count = 0;
        std::uint64_t revision = 0;
        double duration = 0;
        double coverage = 0;
        QSize size;
        qreal devicePixelRatio = 1;
        qint64 palette = 0;
        bool operator==(const CanvasKey&) const = default;
    };
    struct PeakLine {
        double x;
        double peak;
    };

    std::vector<PeakLine> peakLines() const;
    const QPixmap& canvas();
    void navigate(double x);

    const std::vector<WaveformSample>* m_samples = nullptr;
    std::uint64_t m_revision = 0;
    double m_duration = 0;
    double m_coverage = 0;
    std::optional<TimeSelection> m_selection;
    double m_viewportStart = 0;
    double m_viewportLength = 1;
    std::optional<CanvasKey> m_canvasKey;
    QPixmap m_canvas;
};

} // namespace belvane
