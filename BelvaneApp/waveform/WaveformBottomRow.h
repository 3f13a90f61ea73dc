#pragma once

#include <QWidget>

class QBoxLayout;
class QSlider;
class QToolButton;

namespace belvane {

class EditorViewModel;
class LevelMeter;
class OverviewWaveformView;
class WaveformEditorView;

// The row under the detail waveform: the overview strip of the whole file and
// the zoom controls (beside each other when the width allows, else the
// controls below, aligned to the trailing edge), or, while a recording runs,
// "Live-Wellenform" with the input level. It keeps no state: it shows the
// panel's view state and the model, and its controls call the panel.
class WaveformBottomRow : public QWidget {
    Q_OBJECT
public:
    WaveformBottomRow(EditorViewModel* model, WaveformEditorView* editor, QWidget* parent = nullptr);

    bool showsLiveRow() const;
    // Whether the overview and the zoom controls stand side by side.
    bool showsWideArrangement() const { return m_wide; }
    // Where the strip's viewport frame starts and how much of it it covers.
    double viewportStartFraction() const;
    double viewportLengthFraction() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeOverviewRow();
    QWidget* makeZoomControls();
    QWidget* makeLiveRow();
    void chooseArrangement(int width);
    void refreshMode();
    void refreshWaveform();
    void refreshViewState();

    EditorViewModel* m_model;
    WaveformEditorView* m_editor;
    OverviewWaveformView* m_overview = nullptr;
    QSlider* m_zoomSlider = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QWidget* m_zoomControls = nullptr;
    QBoxLayout* m_overviewLayout = nullptr;
    QWidget* m_overviewRow = nullptr;
    QWidget* m_liveRow = nullptr;
    LevelMeter* m_levelMeter = nullptr;
    bool m_wide = true;
};

} // namespace belvane
