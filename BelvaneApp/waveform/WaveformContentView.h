#pragma once

#include "BelvaneApp/waveform/WaveformContentLogic.h"
#include "BelvaneApp/waveform/WaveformTileCache.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace belvane {

class WaveformPlaceholder;

// The detail waveform's surface, the viewport of the scrolling detail area:
// the tiled waveform with its time grid, the selection with its handles and
// the playhead, and the gestures on them. It shows a stretch `contentWidth`
// pixels wide scrolled by `offset`; it never touches the view model.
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
    void paintTiles(QPainter& painter, const QRect& exposed);
    void paintSelection(QPainter& painter);
    void paintHandle(QPainter& painter, double boundaryX, const QString& title);
    void paintPlayhead(QPainter& painter);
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
};

} // namespace belvane
