#pragma once

#include "BelvaneCore/domain/TimeSelection.h"

#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace belvane {

// What the content's gestures ask of their owner; empty callbacks are skipped.
struct WaveformContentCallbacks {
    // Seconds; the accessibility adjustments of the handles.
    std::function<void(double)> onMoveStart;
    std::function<void(double)> onMoveEnd;
    // Commits a drag's selection; the answer is not used here.
    std::function<bool(double, double)> onSetSelection;
    std::function<void(SelectionBoundary)> onSelectBoundary;
    std::function<void(double)> onSeek;
    // The time under the running drag, for auto-scrolling.
    std::function<void(double)> onDragPosition;
    std::function<void()> onDragEnded;
};

// Where the "Start" and "Ende" flags lie, in content pixels, from y 0.
struct WaveformFlagPlacement {
    QRectF start;
    QRectF end;
};

namespace waveformFlags {

// Space kept between the two flags, and between a flag and the content's
// edge, clear of the rounded corner.
constexpr double gap = 4;
constexpr double edge = 8;

// Each flag centred on its line and kept inside the content; flags that would
// overlap or touch move apart, the start flag to the left and the end flag to
// the right of the middle between the lines, so both stay readable.
WaveformFlagPlacement place(double startX, double endX, const QSizeF& startSize, const QSizeF& endSize,
                            double contentWidth);
// Whether a ruler label at `label` (content pixels) is clear of both flags.
bool labelIsClear(const QRectF& label, const WaveformFlagPlacement& flags);

} // namespace waveformFlags

// The parts of the content a press can land on, in the order they win.
enum class WaveformHit { playhead, endHandle, startHandle, body, background };

// Geometry, hit-testing and the drag state machine of the detail waveform's
// content, free of widgets. Positions are content pixels (viewport x plus the
// scroll offset), so a scroll between two moves counts as movement. While a
// drag runs it shows its own uncommitted selection and commits it once, when
// the pointer is released.
class WaveformContentLogic {
public:
    static constexpr double handleStripWidth = 28;
    static constexpr double playheadStripWidth = 16;
    static constexpr double dragThreshold = 5;

    void setCallbacks(WaveformContentCallbacks callbacks) { m_callbacks = std::move(callbacks); }
    // Seconds, and the committed selection; none while recording.
    void setTimeline(double duration, std::optional<TimeSelection> selection, double playhead);
    void setContentWidth(double width) { m_width = width; }

    double duration() const { return m_duration; }
    double playhead() const { return m_playhead; }
    double contentWidth() const { return m_width; }
    const std::optional<TimeSelection>& committedSelection() const { return m_selection; }
    // The running drag's selection, else the committed one.
    const std::optional<TimeSelection>& displayedSelection() const;

    // x of a time, kept within the content.
    double xOf(double time) const;
    // The time under content x, kept within 0...duration.
    double timeAt(double x) const;
    // Left edges of the strips that take the handle and playhead drags.
    double handleStripLeft(double boundaryX) const;
    double playheadStripLeft() const;
    WaveformHit hitTest(double x) const;

    void press(double x);
    void move(double x);
    void release(double x);
    bool isDragging() const { return m_drag.has_value(); }
    // Ends a drag without committing.
    void cancel();
    // Ends a drag as a release at its last position would, for a button that
    // went up unseen (the grab or the focus was lost meanwhile).
    void releaseWhereLastSeen();

    // The accessibility adjustments: the boundary becomes the active one, then
    // moves to `time`, passed on unclamped.
    void adjustBoundary(SelectionBoundary boundary, double time);
    void seek(double time);

private:
    struct Drag {
        WaveformHit target = WaveformHit::background;
        double pressX = 0;
        double lastX = 0;
        double origin = 0;
        std::optional<TimeSelection> bodyOrigin;
        bool bodyMoved = false;
    };

    void moveHandle(Drag& drag, double dx);
    void moveBody(Drag& drag, double dx);
    void movePlayhead(const Drag& drag, double dx);
    void moveBackground(const Drag& drag, double x, double dx);
    void finish();
    void commitTransient();
    double timePerPixel() const;

    WaveformContentCallbacks m_callbacks;
    double m_duration = 1;
    double m_width = 1;
    std::optional<TimeSelection> m_selection;
    double m_playhead = 0;
    std::optional<Drag> m_drag;
    std::optional<TimeSelection> m_transient;
};

} // namespace belvane
