#pragma once

#include "BelvaneApp/presentation/AccessibilitySettings.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace belvane {

class EditorViewModel;
class TransportSurface;

// The row of playback and recording controls on its capsule, with one face
// per recording phase: recording (dot, elapsed time, stop, cancel), preparing
// (spinner, note, cancel) and playback (to the selection start, play, loop,
// playhead). It has no shortcuts of its own; the menus carry them.
class TransportView : public QWidget {
    Q_OBJECT
public:
    enum class Face { recording, preparing, playback };

    explicit TransportView(EditorViewModel* model, AccessibilitySettings settings = {}, QWidget* parent = nullptr);

    Face face() const;
    void setAccessibilitySettings(AccessibilitySettings settings);

    // Title and symbol of the play button for the preview's state.
    struct PlayLabel {
        QString title;
        QString symbol;
    };
    static PlayLabel playLabel(bool isPlaying, bool isPlaybackPaused);

private:
    QWidget* makeRecordingFace();
    QWidget* makePreparingFace();
    QWidget* makePlaybackFace();
    void refresh();
    void refreshPlayhead();
    void refreshElapsed();
    void toggleLoop();

    QPointer<EditorViewModel> m_model;
    TransportSurface* m_surface = nullptr;
    QStackedLayout* m_faces = nullptr;
    QLabel* m_elapsed = nullptr;
    QToolButton* m_jump = nullptr;
    QPushButton* m_play = nullptr;
    QToolButton* m_loop = nullptr;
    QLabel* m_readout = nullptr;
    QString m_playTitle;
};

} // namespace belvane
