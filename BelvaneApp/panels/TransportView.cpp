/*
 * Shows one of three stacked faces (recording, preparing, playback) inside a surface that stays
 * centred in the row. Clicks only ask the model to act; no handler picks a face itself. The
 * model's change signals lead back to refresh(), which reads the state afresh and sets the face,
 * the enabled buttons, the play label and the loop mark. The playhead and the elapsed time have
 * update paths of their own, so a moving time rewrites one label and leaves the rest alone.
 */
#include "BelvaneApp/panels/TransportView.h"

#include "BelvaneApp/presentation/ActivityIndicator.h"
#include "BelvaneApp/presentation/BrandColors.h"
#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/DetachedOperation.h"
#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/ProminentButton.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/presentation/TimeText.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/controls/TransportSurface.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolButton>

namespace belvane {

namespace {

// Takes the family from the system's fixed-width font but the size from the application font, so
// the times match the text around them.
QFont monospacedBody()
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont base = QApplication::font();
    // Qt reports a point size of -1 for a font that was sized in pixels, and setPointSizeF()
    // accepts only values above zero, hence the 10-point fallback.
    fixed.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() : 10.0);
    return fixed;
}

// Passing the face to the layout's constructor installs the row on it and gives the face
// ownership. The margins are zero because the surface already supplies the inset.
QHBoxLayout* faceRow(QWidget* face)
{
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics::groupGap);
    return row;
}

// Two faces each hold a cancel button at the same time, so the caller passes a distinct object
// name for each.
QPushButton* cancelButton(const QString& identifier, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("Abbrechen"), parent);
    button->setObjectName(identifier);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The model must not be null here, since its parts are dereferenced for the connections. The faces
// are built before the first refresh(), which writes to their buttons and labels without checking
// them.
TransportView::TransportView(EditorViewModel* model, AccessibilitySettings settings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    m_surface = new TransportSurface(this);
    m_surface->setAccessibilitySettings(settings);
    outer->addWidget(m_surface);
    outer->addStretch(1);

    m_faces = new QStackedLayout(m_surface);
    m_surface->setContentsMargins(metrics::transportInsetX, metrics::transportInsetY, metrics::transportInsetX, metrics::transportInsetY);
    // The order of these three calls must match the order of the Face values, because face() and
    // refresh() cast between the enum and the stack index. Playback is value 2 and so has to be
    // added third.
    m_faces->addWidget(makeRecordingFace());
    m_faces->addWidget(makePreparingFace());
    m_faces->addWidget(makePlaybackFace());

    // One handler serves all these signals: the face and the button states depend on several of
    // them together, so it is simpler to work everything out again than to patch single widgets.
    const auto update = [this] { refresh(); };
    connect(&model->recording(), &RecordingModel::recordingStateChanged, this, update);
    connect(model, &EditorViewModel::isRecordingInTransitionChanged, this, update);
    connect(&model->project(), &ProjectModel::selectionChanged, this, update);
    connect(&model->analysis(), &AnalysisModel::isAnalyzingChanged, this, update);
    connect(&model->preview(), &PreviewModel::isPlayingChanged, this, update);
    connect(&model->preview(), &PreviewModel::isPlaybackPausedChanged, this, update);
    connect(model, &EditorViewModel::canPreviewChanged, this, update);
    connect(&model->project(), &ProjectModel::loopEnabledChanged, this, update);
    connect(&model->preview(), &PreviewModel::playheadChanged, this, &TransportView::refreshPlayhead);
    connect(&model->recording(), &RecordingModel::recordingElapsedChanged, this, &TransportView::refreshElapsed);
    // The signals report only later changes, so the starting state has to be read once here.
    refresh();
}

QWidget* TransportView::makeRecordingFace()
{
    auto* face = new QWidget(m_surface);
    QHBoxLayout* row = faceRow(face);
    row->addWidget(makeSymbol(QStringLiteral("circle.fill"), fixedColour(theme::recordRed()), metrics::recordDotSymbol, face));
    m_elapsed = new QLabel(face);
    m_elapsed->setFont(monospacedBody());
    m_elapsed->setTextFormat(Qt::PlainText);
    row->addWidget(m_elapsed);
    auto* stop = new QPushButton(QStringLiteral("Stoppen"), face);
    stop->setObjectName(QStringLiteral("transport.stop-recording"));
    stop->setAutoDefault(false);
    makeProminent(stop, theme::recordRed(), QStringLiteral("media-playback-stop"));
    row->addWidget(stop);
    QPushButton* cancel = cancelButton(QStringLiteral("transport.cancel-recording"), face);
    row->addWidget(cancel);
    // Fire and forget: the view model copes with a second click meanwhile.
    connect(stop, &QPushButton::clicked, this, [this] { runDetached(m_model, [](EditorViewModel& model) { return model.recording().stopRecording(); }); });
    // The face is not switched here. That happens in refresh() once the model reports a new
    // recording state or the end of its transition.
    connect(cancel, &QPushButton::clicked, this, [this] { runDetached(m_model, [](EditorViewModel& model) { return model.recording().cancelRecording(); }); });
    return face;
}

QWidget* TransportView::makePreparingFace()
{
    auto* face = new QWidget(m_surface);
    QHBoxLayout* row = faceRow(face);
    auto* spinner = new ActivityIndicator(metrics::regularSymbol, face);
    spinner->setAccessibleName(QStringLiteral("Audioquelle wird vorbereitet"));
    row->addWidget(spinner);
    auto* note = new QLabel(QStringLiteral("Audioquelle wird vorbereitet …"), face);
    note->setTextFormat(Qt::PlainText);
    setForeground(note, theme::secondary(palette()));
    row->addWidget(note);
    QPushButton* cancel = cancelButton(QStringLiteral("transport.cancel-preparation"), face);
    row->addWidget(cancel);
    // Makes the same call as the cancel button of the recording face, so the model has one way to
    // abandon a recording in either phase.
    connect(cancel, &QPushButton::clicked, this, [this] { runDetached(m_model, [](EditorViewModel& model) { return model.recording().cancelRecording(); }); });
    return face;
}

// The play button gets no text or symbol here. The first refresh() supplies both, because the
// title it works out differs from the still unset m_playTitle.
QWidget* TransportView::makePlaybackFace()
{
    auto* face = new QWidget(m_surface);
    QHBoxLayout* row = faceRow(face);
    m_jump = new QToolButton(face);
    m_jump->setObjectName(QStringLiteral("transport.selection-start"));
    m_jump->setIcon(symbolIcon(QStringLiteral("media-skip-backward")));
    m_jump->setAccessibleName(QStringLiteral("Zum Auswahlstart"));
    m_jump->setToolTip(QStringLiteral("Zum Auswahlstart"));
    row->addWidget(m_jump);
    m_play = new QPushButton(face);
    m_play->setObjectName(QStringLiteral("transport.play"));
    m_play->setAutoDefault(false);
    makeProminent(m_play, BrandColors::accent());
    row->addWidget(m_play);
    m_loop = new QToolButton(face);
    m_loop->setObjectName(QStringLiteral("transport.loop"));
    m_loop->setText(QStringLiteral("Loop"));
    m_loop->setAccessibleName(QStringLiteral("Loop"));
    m_loop->setIcon(symbolIcon(QStringLiteral("media-playlist-repeat")));
    m_loop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_loop->setCheckable(true);
    row->addWidget(m_loop);
    m_readout = new QLabel(face);
    m_readout->setObjectName(QStringLiteral("transport.playhead"));
    m_readout->setFont(monospacedBody());
    m_readout->setTextFormat(Qt::PlainText);
    m_readout->setAlignment(Qt::AlignCenter);
    // Reserves room for a time as wide as 000:00.00 in the label's own font, so the row keeps its
    // width while the digits change. The font must be set before it is measured.
    m_readout->setMinimumWidth(std::max(metrics::readoutMinimumWidth, m_readout->fontMetrics().horizontalAdvance(QStringLiteral("000:00.00"))));
    setForeground(m_readout, theme::secondary(palette()));
    row->addWidget(m_readout);

    // The selection is tested again at the click, because the button's enabled state is only as
    // recent as the last refresh().
    connect(m_jump, &QToolButton::clicked, this, [this] {
        if (m_model && m_model->project().selection())
            m_model->preview().seek(m_model->project().selection()->start());
    });
    connect(m_play, &QPushButton::clicked, this, [this] { runDetached(m_model, [](EditorViewModel& model) { return model.preview().togglePreview(); }); });
    // Uses clicked rather than toggled: Qt emits clicked for a user's click but not for
    // setChecked(), so refresh() cannot flip the loop by updating the button.
    connect(m_loop, &QToolButton::clicked, this, &TransportView::toggleLoop);
    return face;
}

TransportView::Face TransportView::face() const
{
    return static_cast<Face>(m_faces->currentIndex());
}

void TransportView::setAccessibilitySettings(AccessibilitySettings settings)
{
    m_surface->setAccessibilitySettings(settings);
}

// Playing is tested first and wins over paused, so (true, true) gives "Pause" and (false, true)
// gives "Fortsetzen".
TransportView::PlayLabel TransportView::playLabel(bool isPlaying, bool isPlaybackPaused)
{
    if (isPlaying)
        return {QStringLiteral("Pause"), QStringLiteral("media-playback-pause")};
    if (isPlaybackPaused)
        return {QStringLiteral("Fortsetzen"), QStringLiteral("media-playback-start")};
    return {QStringLiteral("Wiedergabe"), QStringLiteral("media-playback-start")};
}

void TransportView::toggleLoop()
{
    // Each click flips the model's value, whatever the button shows.
    if (m_model)
        m_model->setLoopEnabled(!m_model->project().loopEnabled(), true);
    // A checkable button flips its own mark on a click. Reading the model again puts the mark back
    // in step even if the value did not change and no signal came.
    refresh();
}

void TransportView::refresh()
{
    // The QPointer turns null when the model is destroyed, and the controls then keep what they
    // last showed.
    if (!m_model)
        return;
    const EditorViewModel& model = *m_model;
    // A running recording takes precedence over a transition, so while both hold the recording
    // face stays up. Playback is what remains when neither does.
    Face shown = Face::playback;
    if (model.recording().recordingState().is<RecordingState::Recording>())
        shown = Face::recording;
    else if (model.isRecordingInTransition())
        shown = Face::preparing;
    m_faces->setCurrentIndex(static_cast<int>(shown));

    m_jump->setEnabled(model.project().selection().has_value() && !model.analysis().isAnalyzing());
    m_play->setEnabled(model.canPreview());
    const PlayLabel label = playLabel(model.preview().isPlaying(), model.preview().isPlaybackPaused());
    // The title alone can serve as the key: the three states have three different titles, though
    // two of them share a symbol. An unchanged title skips the work on the button.
    if (label.title != m_playTitle) {
        m_playTitle = label.title;
        m_play->setText(label.title);
        m_play->setAccessibleName(label.title);
        setProminentSymbol(m_play, label.symbol);
    }
    // Keeps setChecked() from emitting toggled while the model's value is copied to the button.
    // The block lasts to the end of the function.
    const QSignalBlocker blocker(m_loop);
    m_loop->setChecked(model.project().loopEnabled());
    refreshPlayhead();
    refreshElapsed();
}

// Also runs as part of refresh(). The accessible name carries the position in words, since the
// visible text is only digits.
void TransportView::refreshPlayhead()
{
    if (!m_model)
        return;
    const double playhead = m_model->preview().playhead();
    m_readout->setText(formatTime(playhead, true));
    m_readout->setAccessibleName(QStringLiteral("Abspielposition ") + spokenDuration(playhead));
}

// Writes the label even while another face is on top, so the time is already current when the
// recording face appears.
void TransportView::refreshElapsed()
{
    if (m_model)
        m_elapsed->setText(formatTime(m_model->recording().recordingElapsed(), true));
}

} // namespace belvane
