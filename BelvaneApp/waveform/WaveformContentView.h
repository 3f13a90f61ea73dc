#pragma once

#include "BelvaneApp/waveform/WaveformContentLogic.h"
#include "BelvaneApp/waveform/WaveformTileCache.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QTimer;

namespace belvane {

class WaveformPlaceholder;

// The detail waveform's surface, the viewport of the scrolling detail area:
// the tiled waveform with its time grid, the selection with its handles and
// the playhead, and the gestures on them. It shows a stretch `contentWidth`
// pixels wide scrolled by `offset`; it never touches the view model.
// Everything but the playhead is drawn once into a picture of the viewport;
// a moving playhead repaints only the strips it leaves and enters, at most
// once per display frame, from that picture.
class WaveformContentView final : public QWidget {
    Q_OBJECT

public:
    explicit WaveformContentView(QWidget* parent = nullptr);

    // The samples stay owned by the caller and must outlive their use here;
    // `revision` changes whenever they do.
    void setWaveform(const std::vector<WaveformSample>* samples, std::uint64_t revision, double coverageDuration);
    void setTimeline(double duration, std::optional<TimeSelection> selection, double playhead);
    void setPlaceholder(const QString& text, const std::optional<QString>& actionTitle);
    void setScrollGeometry(int contentWidth, double offset);
    void setCallbacks(WaveformContentCallbacks callbacks);

    const WaveformContentLogic& logic() const { return m_logic; }
    WaveformContentLogic& logic() { return m_logic; }
    const std::vector<WaveformSample>& samples() const;
    double offset() const { return m_offset; }
    WaveformPlaceholder* placeholder() const { return m_placeholder; }
    // How many tile images were drawn so far; the cache keeps the rest.
    std::uint64_t renderedTileCount() const { return m_renderedTiles; }
    // Ends a running drag as its release would; for a lost grab or focus.
    void endDrag();
    // How often the picture beneath the playhead was drawn.
    std::uint64_t sceneRenderCount() const { return m_sceneRenders; }
    // The fonts of the ruler's labels and of the flags.
    const QFont& gridFont() const { return m_gridFont; }
    const QFont& flagFont() const { return m_flagFont; }
    // Where the "Start" and "Ende" flags lie, in content pixels; none without a selection.
    std::optional<WaveformFlagPlacement> flagPlacement() const;
    // The viewport pixels the playhead line covers.
    QRect playheadRect() const;

signals:
    void placeholderActionTriggered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void renderScene();
    void invalidateScene();
    void refreshFonts();
    void schedulePlayheadRepaint();
    void repaintPlayhead();
    int frameInterval() const;
    void paintTiles(QPainter& painter, const std::optional<WaveformFlagPlacement>& flags);
    void paintSelection(QPainter& painter, const WaveformFlagPlacement& flags);
    void paintHandle(QPainter& painter, double boundaryX, const QRectF& label, const QString& title);
    void paintPlayhead(QPainter& painter);
    // The playhead line's centre in viewport pixels.
    double playheadCentre() const;
    // The picture is as large as the view at its pixel ratio.
    bool sceneFits() const;
    const QPixmap& tileImage(int index);
    void refreshPlaceholderVisibility();
    void updateCursor(double contentX);
    double contentX(const QPointF& position) const { return position.x() + m_offset; }

    WaveformContentLogic m_logic;
    WaveformTileCache m_tiles;
    WaveformPlaceholder* m_placeholder;
    const std::vector<WaveformSample>* m_samples = nullptr;
    std::uint64_t m_revision = 0;
    double m_coverage = 0;
    int m_contentWidth = 1;
    double m_offset = 0;
    std::uint64_t m_renderedTiles = 0;
    std::uint64_t m_sceneRenders = 0;
    QFont m_gridFont;
    QFont m_flagFont;
    QPixmap m_scene;
    bool m_sceneIsCurrent = false;
    // Where the playhead was last painted, in viewport pixels.
    QRect m_paintedPlayhead;
    bool m_playheadPaintPending = false;
    QTimer* m_playheadFrame;
    QElapsedTimer m_sinceLastPlayheadFrame;
};

} // namespace belvane
