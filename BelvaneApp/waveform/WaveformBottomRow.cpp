/*
 * Builds two rows, one for the overview with zoom controls and one for the live level, and shows
 * one of them at a time. Control runs in a circle: buttons, slider and strip call the editor, and
 * the editor's viewStateChanged leads back to the refresh methods, which read the zoom and scroll
 * position again. The refresh methods take no arguments and can run in any number, as they copy
 * the current state of editor and model into the widgets.
 */
#include "BelvaneApp/waveform/WaveformBottomRow.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/StyledLabel.h"

#include "BelvaneApp/presentation/AccessibleOverride.h"
#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/presentation/TimeText.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/waveform/LevelMeter.h"
#include "BelvaneApp/waveform/OverviewWaveformView.h"
#include "BelvaneApp/waveform/WaveformEditorView.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace belvane {

namespace {

// QSlider holds whole numbers, so the zoom is stored in thousandths: 2.5 becomes 2500.
constexpr double sliderScale = 1000;
// A factor rather than a fixed amount, so one click in and one click out cancel each other: 2 to 3
// and back to 2.
constexpr double zoomStep = 1.5;
// Absorbs rounding at both ends of the range, so a zoom of 1.0005 already counts as fully zoomed
// out.
constexpr double zoomTolerance = 0.001;

QToolButton* makeButton(QWidget* parent, const QString& title, const QString& symbol, const QString& help,
                        Qt::ToolButtonStyle style)
{
    auto* button = new QToolButton(parent);
    // Set for icon-only buttons as well: the text is not drawn there, but still serves as the
    // button's accessible name.
    button->setText(title);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize({metrics::smallSymbol, metrics::smallSymbol});
    button->setToolButtonStyle(style);
    button->setToolTip(help);
    button->setFont(textStyleFont(TextStyle::note, button->font()));
    return button;
}

int sliderValue(double zoom)
{
    // Rounding infinity or NaN to an integer has no defined result, so both give the slider's
    // lowest position.
    if (!std::isfinite(zoom))
        return static_cast<int>(sliderScale);
    // The upper limit of 1e6 keeps the product at 1e9, which still fits a 32-bit int; a zoom below
    // 1 gives 1000.
    return static_cast<int>(std::lround(std::clamp(zoom, 1.0, 1e6) * sliderScale));
}

} // namespace

WaveformBottomRow::WaveformBottomRow(EditorViewModel* model, WaveformEditorView* editor, QWidget* parent)
    : QWidget(parent), m_model(model), m_editor(editor)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Both rows are made once and later only shown or hidden. They must exist before the
    // connections below, which use m_overview and m_levelMeter as receivers.
    m_overviewRow = makeOverviewRow();
    m_liveRow = makeLiveRow();
    layout->addWidget(m_overviewRow);
    layout->addWidget(m_liveRow);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // A changed view may also show other samples, so both refreshes run; setWaveform returns early
    // when its values are the same.
    connect(editor, &WaveformEditorView::viewStateChanged, this, [this] {
        refreshWaveform();
        refreshViewState();
    });
    // Takes no arguments, so it can be connected to each of these signals whatever values they
    // carry.
    const auto refreshWaveformSlot = [this] { refreshWaveform(); };
    connect(&model->project(), &ProjectModel::waveformRevisionChanged, this, refreshWaveformSlot);
    connect(&model->project(), &ProjectModel::documentChanged, this, refreshWaveformSlot);
    connect(&model->analysis(), &AnalysisModel::envelopeChanged, this, refreshWaveformSlot);
    connect(&model->recording(), &RecordingModel::recordingElapsedChanged, this, refreshWaveformSlot);
    connect(&model->project(), &ProjectModel::selectionChanged, m_overview, &OverviewWaveformView::setSelection);
    connect(&model->recording(), &RecordingModel::recordingStateChanged, this, [this] {
        refreshMode();
        refreshWaveform();
        refreshViewState();
    });
    connect(&model->recording(), &RecordingModel::liveLevelChanged, m_levelMeter, &LevelMeter::setLevel);
    // The strip reads the samples in place; they go with the view model.
    connect(model, &QObject::destroyed, m_overview, [overview = m_overview] { overview->setWaveform(nullptr, 0, 0, 0); });

    // Signals report only later changes, so the state at construction is fetched once by hand.
    m_overview->setSelection(model->project().selection());
    m_levelMeter->setLevel(model->recording().liveLevel());
    refreshMode();
    refreshWaveform();
    refreshViewState();
}

QWidget* WaveformBottomRow::makeOverviewRow()
{
    auto* row = new QWidget(this);
    // A plain QBoxLayout, because chooseArrangement switches its direction later. It has to start
    // left to right to match the initial m_wide, since chooseArrangement does nothing while that
    // flag is unchanged.
    m_overviewLayout = new QBoxLayout(QBoxLayout::LeftToRight, row);
    m_overviewLayout->setContentsMargins(0, 0, 0, 0);
    m_overviewLayout->setSpacing(metrics::groupGap);

    m_overview = new OverviewWaveformView(row);
    m_overview->setObjectName(QStringLiteral("editor.overview"));
    m_overview->setAccessibleName(QStringLiteral("Übersicht der gesamten Audiodatei"));
    m_overview->setAccessibleDescription(QStringLiteral("Klicken oder ziehen, um den sichtbaren Bereich zu verschieben"));
    m_overview->setFixedHeight(metrics::overviewHeight);
    connect(m_overview, &OverviewWaveformView::navigateRequested, m_editor, &WaveformEditorView::navigateFromOverview);
    // The stretch of 1 gives all spare width to the strip; the controls keep their own size.
    m_overviewLayout->addWidget(m_overview, 1, Qt::AlignVCenter);

    m_zoomControls = makeZoomControls();
    m_overviewLayout->addWidget(m_zoomControls, 0, Qt::AlignVCenter);
    return row;
}

QWidget* WaveformBottomRow::makeZoomControls()
{
    auto* controls = new QWidget(this);
    auto* layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics::compactControlGap);

    m_zoomOut = makeButton(controls, QStringLiteral("Verkleinern"), QStringLiteral("zoom-out"),
                           QStringLiteral("Verkleinern"), Qt::ToolButtonIconOnly);
    // Starts from the editor's zoom, not the slider's value, so the rounding to thousandths does
    // not build up over several clicks.
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { m_editor->setZoom(m_editor->zoom() / zoomStep); });
    layout->addWidget(m_zoomOut);

    m_zoomSlider = new QSlider(Qt::Horizontal, controls);
    setAccessibleOverride(m_zoomSlider, {QAccessible::Slider, false});
    m_zoomSlider->setObjectName(QStringLiteral("editor.zoom"));
    m_zoomSlider->setFixedWidth(metrics::zoomSliderWidth);
    // In slider units: an arrow key changes the zoom by 0.1 (2000 to 2100), a page step by 0.5.
    m_zoomSlider->setSingleStep(100);
    m_zoomSlider->setPageStep(500);
    m_zoomSlider->setAccessibleName(QStringLiteral("Wellenform-Zoom"));
    // Every value while dragging zooms, each time centring the anchor again.
    connect(m_zoomSlider, &QSlider::valueChanged, this,
            [this](int value) { m_editor->setZoom(static_cast<double>(value) / sliderScale); });
    layout->addWidget(m_zoomSlider);

    m_zoomIn = makeButton(controls, QStringLiteral("Vergrößern"), QStringLiteral("zoom-in"),
                          QStringLiteral("Vergrößern"), Qt::ToolButtonIconOnly);
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { m_editor->setZoom(m_editor->zoom() * zoomStep); });
    layout->addWidget(m_zoomIn);

    auto* divider = new QFrame(controls);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    divider->setFixedHeight(metrics::bottomRowDividerHeight);
    layout->addWidget(divider);

    auto* fit = makeButton(controls, QStringLiteral("Auswahl einpassen"), QStringLiteral("zoom-fit-best"),
                           QStringLiteral("Die Auswahl bildschirmfüllend anzeigen"), Qt::ToolButtonTextBesideIcon);
    fit->setObjectName(QStringLiteral("editor.fit-selection"));
    connect(fit, &QToolButton::clicked, m_editor, &WaveformEditorView::fitSelection);
    layout->addWidget(fit);

    auto* all = makeButton(controls, QStringLiteral("Gesamte Datei"), QStringLiteral("arrow.left.and.right"),
                           QStringLiteral("Die gesamte Datei anzeigen"), Qt::ToolButtonTextBesideIcon);
    all->setObjectName(QStringLiteral("editor.show-all"));
    connect(all, &QToolButton::clicked, m_editor, &WaveformEditorView::showEntireFile);
    layout->addWidget(all);

    // With a fixed policy the controls take exactly their size hint, the width chooseArrangement
    // reckons with.
    controls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return controls;
}

QWidget* WaveformBottomRow::makeLiveRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* caption = new QLabel(QStringLiteral("Live-Wellenform"), row);
    caption->setTextFormat(Qt::PlainText);
    applyTextStyle(caption, TextStyle::caption);
    useSecondaryColour(caption);
    layout->addWidget(caption, 0, Qt::AlignVCenter);
    // Pushes the meter to the trailing edge.
    layout->addStretch(1);

    m_levelMeter = new LevelMeter(row);
    layout->addWidget(m_levelMeter, 0, Qt::AlignVCenter);
    return row;
}

bool WaveformBottomRow::showsLiveRow() const
{
    // Asked of the editor each time instead of being stored, so refreshMode and refreshWaveform go
    // by the same source.
    return m_editor->isRecording();
}

double WaveformBottomRow::viewportStartFraction() const
{
    // At zoom 4 and a viewport of 800 px the content is 3200 px wide, so an offset of 400 gives
    // 0.125. The lower limit of 1 avoids dividing by zero before the editor has a width.
    const double fraction = m_editor->scrollOffset() / std::max(1.0, m_editor->viewportWidth() * m_editor->zoom());
    // std::clamp would pass NaN through, hence the separate test.
    return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
}

double WaveformBottomRow::viewportLengthFraction() const
{
    const double zoom = m_editor->zoom();
    // Zoom 4 shows a quarter of the file. A NaN zoom gives 1, because std::min then keeps its
    // first argument.
    return zoom <= 1 ? 1.0 : std::min(1.0, 1.0 / zoom);
}

void WaveformBottomRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    chooseArrangement(event->size().width());
}

void WaveformBottomRow::chooseArrangement(int width)
{
    // The strip keeps no minimum of its own: the rule alone gives it at least
    // 220 px beside the controls, and the window may still shrink the row.
    const bool wide = width >= metrics::overviewMinimumWidth + metrics::groupGap + m_zoomControls->sizeHint().width();
    // A resize sends many events; the layout is touched only when the width crosses the limit.
    if (wide == m_wide)
        return;
    m_wide = wide;
    m_overviewLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_overviewLayout->setSpacing(wide ? metrics::groupGap : metrics::itemGap);
    // Stacked, the empty alignment lets the strip fill the full width, while the controls below
    // keep to the trailing edge.
    m_overviewLayout->setAlignment(m_overview, wide ? Qt::AlignVCenter : Qt::Alignment());
    m_overviewLayout->setAlignment(m_zoomControls, wide ? Qt::AlignVCenter : Qt::AlignTrailing | Qt::AlignVCenter);
}

void WaveformBottomRow::refreshMode()
{
    // After this exactly one row is visible. A hidden widget takes no space in the layout, so the
    // height follows the row that is shown.
    const bool live = showsLiveRow();
    m_liveRow->setVisible(live);
    m_overviewRow->setVisible(!live);
}

void WaveformBottomRow::refreshWaveform()
{
    // The hidden strip skips the live samples; leaving the recording refreshes it.
    if (showsLiveRow())
        return;
    // Hands over the address of the editor's own vector, so that vector must stay alive until the
    // strip is given another pointer or null.
    m_overview->setWaveform(&m_editor->displayedSamples(), m_model->project().waveformRevision(), m_editor->displayedDuration(),
                            m_editor->coverageDuration());
}

void WaveformBottomRow::refreshViewState()
{
    const double zoom = m_editor->zoom();
    const double maxZoom = m_editor->maxZoom();
    m_overview->setViewport(viewportStartFraction(), viewportLengthFraction());
    // The negated form leaves the button enabled should the zoom be NaN.
    m_zoomOut->setEnabled(!(zoom <= 1 + zoomTolerance));
    m_zoomIn->setEnabled(!(zoom >= maxZoom - zoomTolerance));
    {
        // setRange and setValue can both emit valueChanged, which would send the rounded value
        // back to the editor: a zoom of 1.23456 would turn into 1.235.
        const QSignalBlocker blocker(m_zoomSlider);
        // The range comes first, because setValue holds its value to the range in force at that
        // moment.
        m_zoomSlider->setRange(sliderValue(1), sliderValue(maxZoom));
        m_zoomSlider->setValue(sliderValue(zoom));
    }
    // The slider's raw number, 2500 for zoom 2.5, would mean nothing when read out, so the spoken
    // text is set separately.
    setAccessibleValueText(m_zoomSlider, QString::number(wholePercent(zoom)) + QStringLiteral(" Prozent"));
}

} // namespace belvane
