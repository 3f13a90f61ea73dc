/*
 * Shows the current selection as start, end and duration fields with presets, a boundary picker
 * and a limit badge, and turns field entries into changes of the model's selection. A committed
 * value goes to moveBoundary or setSelectionDuration, and the model's change signals lead back to
 * refresh, which writes the values into the controls and renews the checks. There is one set of
 * controls: the inspector layout places it for good, while the adaptive layout moves it between a
 * wide row and a narrow stack. The checks hold copies of the selection's values, so they are
 * renewed with each refresh and each change of arrangement.
 */
#include "BelvaneApp/panels/TimelineControlsView.h"

#include "BelvaneApp/presentation/FirstFitContainer.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/controls/BoundaryPicker.h"
#include "BelvaneApp/controls/DurationPresets.h"
#include "BelvaneApp/controls/SelectionChecks.h"
#include "BelvaneApp/controls/SelectionLimitBadge.h"
#include "BelvaneApp/controls/TimeValueField.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

namespace belvane {

namespace {

using selection_checks::Wording;

} // namespace

TimelineControlsView::TimelineControlsView(EditorViewModel* model, TimelineControlsLayout layout,
                                           AccessibilitySettings settings, QWidget* parent)
    : QFrame(parent)
    , m_model(model)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("selection.inspector"));
    setAccessibleName(QStringLiteral("Auswahl-Inspektor"));
    m_start = new TimeValueField(QStringLiteral("Start"), QStringLiteral("selection.start"), this);
    m_end = new TimeValueField(QStringLiteral("Ende"), QStringLiteral("selection.end"), this);
    m_duration = new TimeValueField(QStringLiteral("Dauer"), QStringLiteral("selection.duration"), this);
    m_presets = new DurationPresets(model, layout == TimelineControlsLayout::inspector, this);
    m_picker = new BoundaryPicker(model, this);
    m_badge = new SelectionLimitBadge(this);

    // Must exist before either build method runs: both fetch it with layout() and cast it to
    // QVBoxLayout.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(metrics::cardInset, metrics::cardInset, metrics::cardInset, metrics::cardInset);
    if (layout == TimelineControlsLayout::inspector)
        buildInspector();
    else
        buildAdaptive();

    connect(m_start, &TimeValueField::valueCommitted, this, &TimelineControlsView::changeStart);
    connect(m_end, &TimeValueField::valueCommitted, this, &TimelineControlsView::changeEnd);
    connect(m_duration, &TimeValueField::valueCommitted, this, &TimelineControlsView::changeDuration);
    // Selection, recording state and edit permission come from three objects but share one
    // refresh, since visibility and the presets depend on more than one of them.
    const auto update = [this] { refresh(); };
    connect(&model->project(), &ProjectModel::selectionChanged, this, update);
    connect(&model->recording(), &RecordingModel::recordingStateChanged, this, update);
    connect(model, &EditorViewModel::canEditSelectionChanged, this, update);
    refresh();
}

void TimelineControlsView::buildInspector()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(metrics::groupGap);
    auto* bounds = new QHBoxLayout;
    bounds->setSpacing(metrics::controlGap);
    bounds->addWidget(m_start, 0, Qt::AlignTop);
    bounds->addWidget(m_end, 0, Qt::AlignTop);
    bounds->addStretch(1);
    column->addLayout(bounds);
    column->addWidget(m_duration, 0, Qt::AlignLeft);
    column->addWidget(m_presets);
    m_divider = new QFrame(this);
    m_divider->setFrameShape(QFrame::HLine);
    m_divider->setFrameShadow(QFrame::Plain);
    m_divider->setForegroundRole(QPalette::Mid);
    column->addWidget(m_divider);
    column->addWidget(m_picker, 0, Qt::AlignLeft);
    column->addWidget(m_badge, 0, Qt::AlignLeft);
    column->addStretch(1);
    static_cast<QVBoxLayout*>(layout())->addLayout(column);
}

void TimelineControlsView::buildAdaptive()
{
    // The row's size comes from wideRowSize and not from its layout, which holds little more than
    // the divider while the controls stand in the narrow stack.
    auto* wide = new ArrangementWidget([this] { return wideRowSize(); });
    m_wideRow = new QHBoxLayout(wide);
    m_wideRow->setContentsMargins(0, 0, 0, 0);
    m_wideRow->setSpacing(metrics::wideGap);
    m_divider = new QFrame(wide);
    m_divider->setFrameShape(QFrame::VLine);
    m_divider->setFrameShadow(QFrame::Plain);
    m_divider->setForegroundRole(QPalette::Mid);
    m_divider->setFixedHeight(metrics::timelineDividerHeight);
    // The divider and the stretch stay in the wide row for good. placeAdaptiveControls counts on
    // finding them in this order.
    m_wideRow->addWidget(m_divider, 0, Qt::AlignTop);
    m_wideRow->addStretch(1);

    auto* narrow = new ArrangementWidget;
    m_narrowStack = new QVBoxLayout(narrow);
    m_narrowStack->setContentsMargins(0, 0, 0, 0);
    m_narrowStack->setSpacing(metrics::controlGap);
    m_fieldsRow = new QHBoxLayout;
    m_fieldsRow->setSpacing(metrics::controlGap);
    m_narrowStack->addLayout(m_fieldsRow);
    m_narrowStack->setAlignment(m_fieldsRow, Qt::AlignHCenter);
    m_pickerRow = new QHBoxLayout;
    m_pickerRow->setSpacing(metrics::groupGap);
    m_pickerRow->addStretch(1);
    m_narrowStack->addLayout(m_pickerRow);

    m_fit = new FirstFitContainer(wide, narrow, this);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_fit);
    // The controls start in the wide row; the container's signal moves them from then on.
    placeAdaptiveControls(true);
    connect(m_fit, &FirstFitContainer::arrangementChanged, this, [this](bool showsWide) {
        placeAdaptiveControls(showsWide);
        // The wording of the checks depends on the arrangement, so they are set again after a
        // move. Without a selection there is nothing to check against.
        if (m_model && m_model->project().selection())
            applyChecks(*m_model->project().selection());
    });
}

QSize TimelineControlsView::wideRowSize() const
{
    const QWidget* items[] = {m_start, m_end, m_duration, m_presets, m_divider, m_picker, m_badge};
    // Seven items have six gaps between them: with a gap of 16 that is 96, to which the loop adds
    // each item's width. The height is that of the tallest item.
    int width = metrics::wideGap * (static_cast<int>(std::size(items)) - 1);
    int height = 0;
    for (const QWidget* item : items) {
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
    }
    return {width, height};
}

void TimelineControlsView::placeAdaptiveControls(bool wide)
{
    // One set of controls moves between the arrangements; the container calls
    // this on a later turn, so a field's own focus-out never runs inside it.
    if (wide) {
        // Adding a widget to a layout in another parent takes it out of its old one, so the row
        // holds just divider and stretch here. Four controls go in at 0 to 3, which moves the
        // divider to 4 and leaves index at 4.
        int index = 0;
        for (QWidget* item : std::initializer_list<QWidget*>{m_start, m_end, m_duration, m_presets})
            m_wideRow->insertWidget(index++, item, 0, Qt::AlignTop);
        // Index + 1 is 5, the place between divider and stretch. The badge is then appended after
        // the stretch, which pushes it to the trailing edge.
        m_wideRow->insertWidget(index + 1, m_picker, 0, Qt::AlignTop);
        m_wideRow->addWidget(m_badge, 0, Qt::AlignTop);
        return;
    }
    for (QWidget* item : {m_start, m_end, m_duration})
        m_fieldsRow->addWidget(item, 0, Qt::AlignTop);
    // The picker goes in front of the row's stretch and the badge behind it, so they stand at
    // opposite ends.
    m_pickerRow->insertWidget(0, m_picker, 0, Qt::AlignVCenter);
    m_pickerRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_narrowStack->addWidget(m_presets, 0, Qt::AlignHCenter);
}

TimelineControlsView::Arrangement TimelineControlsView::arrangement() const
{
    // Only buildAdaptive creates the container, so a null pointer means the inspector layout.
    if (!m_fit)
        return Arrangement::inspector;
    return m_fit->showsWide() ? Arrangement::wideRow : Arrangement::narrowStack;
}

void TimelineControlsView::setAccessibilitySettings(AccessibilitySettings settings)
{
    // The settings affect nothing but paintEvent, so a repaint is enough, and equal settings need
    // none.
    if (settings == m_settings)
        return;
    m_settings = settings;
    update();
}

void TimelineControlsView::refresh()
{
    if (!m_model)
        return;
    const std::optional<TimeSelection>& selection = m_model->project().selection();
    // The panel hides while recording even if a selection exists; its values are still brought up
    // to date below.
    const bool shown = selection && !m_model->recording().recordingState().is<RecordingState::Recording>();
    // Acts only when the state has to change. isHidden tells the widget's own flag, whereas
    // isVisible would also be false while a parent is not yet shown.
    if (isHidden() == shown)
        setVisible(shown);
    if (!selection)
        return;
    // A refused text gives way to any change of the selection, also one that
    // leaves its own field's value as it was (a preset keeps the start).
    const bool changed = m_shownSelection != selection;
    m_shownSelection = selection;
    const std::pair<TimeValueField*, double> values[] = {
        {m_start, selection->start()}, {m_end, selection->end()}, {m_duration, selection->duration()}};
    for (const auto& [field, value] : values) {
        field->setValue(value);
        // A refresh caused by the recording state or edit permission alone leaves a refused text
        // in place, so the user can go on correcting it.
        if (changed && field->validationMessage())
            field->revert();
    }
    m_presets->setSelection(*selection, m_model->canEditSelection());
    m_badge->setDuration(selection->duration());
    applyChecks(*selection);
}

void TimelineControlsView::applyChecks(const TimeSelection& selection)
{
    // The lambdas outlive this call, so they capture plain numbers and not the reference. For a
    // selection from 10 to 40 in a source of 200, the start is checked against 40, and the end and
    // duration against 10 and 200.
    const double start = selection.start();
    const double end = selection.end();
    const double source = selection.sourceDuration();
    // The narrow stack and the inspector both take the short wording; the duration check has no
    // such choice.
    const Wording wording = arrangement() == Arrangement::wideRow ? Wording::full : Wording::short_;
    m_start->setValidation([end, wording](double x) { return selection_checks::checkStart(x, end, wording); });
    m_end->setValidation([start, source, wording](double x) { return selection_checks::checkEnd(x, start, source, wording); });
    m_duration->setValidation([start, source](double x) { return selection_checks::checkDuration(x, start, source); });
}

void TimelineControlsView::changeStart(double start)
{
    moveBoundary(SelectionBoundary::start, start);
}

void TimelineControlsView::changeEnd(double end)
{
    moveBoundary(SelectionBoundary::end, end);
}

void TimelineControlsView::moveBoundary(SelectionBoundary boundary, double time)
{
    if (!m_model || !m_model->project().selection())
        return;
    // The selection as it is now, which may differ from the one the field showed.
    TimeSelection moved = *m_model->project().selection();
    const bool start = boundary == SelectionBoundary::start;
    // Leaving the value as it was must not reach the model as an edit. The comparison uses the
    // boundary being moved.
    if (selection_checks::isUnchanged(time, start ? moved.start() : moved.end()))
        return;
    // Works on a copy, so the model's selection stays as it is until applySelection receives the
    // result.
    if (start)
        moved.moveStart(time);
    else
        moved.moveEnd(time);
    m_model->applySelection(moved, start ? QStringLiteral("Auswahlbeginn ändern") : QStringLiteral("Auswahlende ändern"), true);
}

void TimelineControlsView::changeDuration(double duration)
{
    // The order of the tests matters: the selection is read only once model and selection are
    // known to exist. An unchanged duration is dropped, as in moveBoundary.
    if (!m_model || !m_model->project().selection() || selection_checks::isUnchanged(duration, m_model->project().selection()->duration()))
        return;
    m_model->setSelectionDuration(duration);
}

void TimelineControlsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double lineWidth = m_settings.increasedContrast ? 2.0 : 1.0;
    // A pen is centred on its path, so the frame is inset by half the line width to keep the
    // stroke from being cut off. At width 2, a widget of 300 by 100 gets a path of 298 by 98
    // starting at (1, 1).
    const QRectF area = QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath frame;
    frame.addRoundedRect(area, 10, 10);
    // Reduced transparency makes the fill opaque, and increased contrast makes the outline
    // stronger as well as wider; the two settings act independently.
    painter.fillPath(frame, theme::withOpacity(theme::controlBackground(palette()), m_settings.reduceTransparency ? 1.0 : 0.72));
    painter.strokePath(frame, QPen(theme::withOpacity(theme::primary(palette()), m_settings.increasedContrast ? 0.55 : 0.08),
                                   lineWidth));
}

} // namespace belvane
