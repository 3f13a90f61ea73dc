#pragma once

#include <QAbstractScrollArea>

#include <functional>

namespace belvane {

class WaveformContentView;
class WaveformFocusBorder;

// The scrolling detail waveform. The content is virtual: it is as wide as the
// viewport times the zoom, rounded to whole pixels once, and the content view
// (the viewport) paints only the part the horizontal bar scrolls to.
class WaveformDetailArea final : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit WaveformDetailArea(QWidget* parent = nullptr);

    WaveformContentView* content() const { return m_content; }
    WaveformFocusBorder* focusBorder() const { return m_border; }
    // The factor the content is wider than the viewport; at least 1.
    void setZoom(double zoom);
    int contentWidth() const { return m_contentWidth; }
    int viewportWidth() const;
    double scrollOffset() const;
    void setDetailHeights(int minimum, int ideal);
    // Answers the arrow keys; false passes the key on without scrolling.
    void setKeyHandler(std::function<bool(int key, Qt::KeyboardModifiers modifiers)> handler);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The content width, the viewport width or the scroll offset changed.
    void geometryChanged();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void relayout();
    void paintBackground(const QRegion& exposed);

    WaveformContentView* m_content;
    WaveformFocusBorder* m_border;
    std::function<bool(int, Qt::KeyboardModifiers)> m_keyHandler;
    double m_zoom = 1;
    int m_contentWidth = 1;
    // The viewport width the content was last laid out for.
    int m_laidOutWidth = 1;
    int m_minimumHeight = 180;
    int m_idealHeight = 290;
};

} // namespace belvane
