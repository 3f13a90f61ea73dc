#pragma once

#include "BelvaneApp/presentation/AccessibilitySettings.h"
#include "BelvaneApp/waveform/WaveformNavigation.h"
#include "BelvaneCore/domain/TimeSelection.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QPropertyAnimation;
class QVBoxLayout;

namespace belvane {

class EditorViewModel;
class WaveformDetailArea;

// The waveform panel of the editor window: the zoomable, scrollable detail
// waveform and, below it, the bottom row the window hands in. The panel owns
// the detail view's navigation (zoom anchor, following the playhead and the
// active boundary, auto-scroll while dragging, arrow-key nudges) and turns the
// content's gestures into view-model operations.
class WaveformEditorView final : public QWidget {
    Q_OBJECT

public:
    // The view model must outlive the panel's use of it.
    explicit WaveformEditorView(EditorViewModel* model, QWidget* parent = nullptr);
    ~WaveformEditorView() override;

    double zoom() const;
    double maxZoom() const;
    // Zooms to `zoom` (kept within 1...maxZoom), centring the playhead while a
    // preview plays or is paused, else the active boundary, else the old centre.
    void setZoom(double zoom);
    // The selection fills about 88 % of the viewport.
    void fitSelection();
    // Zoom 1, scrolled to the start.
    void showEntireFile();
    // Seconds: seeks there and centres the detail view on it.
    void navigateFromOverview(double time);

    // The visible stretch of the displayed time line, in seconds.
    double visibleStart() const;
    double visibleEnd() const;
    // Seconds: the live recording's elapsed time, else the document's length (1 without one).
    double displayedDuration() const;
    // Seconds from 0 that the displayed samples cover.
    double coverageDuration() const;
    const std::vector<WaveformSample>& displayedSamples() const;
    // Exactly the `recording` state, not its preparation or stop.
    bool isRecording() const;
    // Pixels from the content's start to the viewport's start, and the viewport's width.
    double scrollOffset() const;
    double viewportWidth() const;

    // Places the row below the detail area, replacing an earlier one.
    void setBottomRow(QWidget* row);
    // Pixel heights of the detail area for the window's current layout.
    void setDetailHeights(int minimum, int ideal);
    // Increased contrast draws the unfocused border stronger.
    void setAccessibilitySettings(AccessibilitySettings settings);

    WaveformDetailArea* detailArea() const { return m_detail; }

signals:
    // Zoom, scroll offset, viewport width or displayed duration changed.
    void viewStateChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A glide animates the scroll; a jump places it at once, for a new document.
    enum class Motion { glide, jump };
    struct NavigationRequest {
        QUuid id;
        double time = 0;
        WaveformScrollTarget target = WaveformScrollTarget::start;
    };

    void connectModel();
    void connectContent();
    void refreshContent();
    void refreshPlaceholder();
    void refreshFocusPolicy();
    TimeRange visibleRange() const;
    double activeBoundaryTime() const;
    void request(double time, WaveformScrollTarget target, Motion motion = Motion::glide);
    void performPendingRequest();
    void scheduleDocumentRule();
    void showEntireFileWith(Motion motion);
    void fitSelectionWith(Motion motion);
    void showStartOfNewDocument();
    void documentDidChange();
    void recordingDidChange(bool recording);
    void followPlayhead();
    void keepActiveBoundaryVisible();
    void autoScroll(double time);
    void endDragAutoScroll();
    void moveSelectionStart(double time);
    void moveSelectionEnd(double time);
    void selectBoundary(SelectionBoundary boundary);
    bool handleArrowKey(int key, Qt::KeyboardModifiers modifiers);
    QString placeholderText() const;

    EditorViewModel* m_model;
    WaveformDetailArea* m_detail;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_bottomRow;
    QPropertyAnimation* m_scrollAnimation;
    std::optional<NavigationRequest> m_request;
    std::optional<double> m_lastDragAutoScrollDestination;
    std::optional<QUuid> m_shownDocumentID;
    bool m_documentRulePending = true;
    bool m_wasRecording = false;
    double m_lastDuration = 1;
};

} // namespace belvane
