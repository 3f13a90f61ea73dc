/*
 * Builds a captioned pair of checkable buttons that shows and sets the project's active boundary.
 * The project holds the state: a click writes the boundary to it, and refresh() reads it back into
 * both buttons. The project's activeBoundaryChanged signal leads to the same refresh, so a change
 * made elsewhere shows up too. A refresh ends by tinting the segments, and a palette change
 * repeats the tinting alone.
 */
#include "BelvaneApp/controls/BoundaryPicker.h"

#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace belvane {

namespace {

QToolButton* segment(const QString& title, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setAccessibleName(title);
    button->setCheckable(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

BoundaryPicker::BoundaryPicker(EditorViewModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::captionGap);
    QLabel* caption = styledLabel(QStringLiteral("Grenze bearbeiten"), TextStyle::caption, theme::secondary(palette()), this);
    caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(caption);

    auto* segments = new QWidget(this);
    segments->setObjectName(QStringLiteral("selection.boundary"));
    segments->setAccessibleName(QStringLiteral("Aktiver Schnittpunkt"));
    segments->setFixedWidth(metrics::boundaryPickerWidth);
    auto* row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_start = segment(QStringLiteral("Start"), segments);
    m_start->setObjectName(QStringLiteral("selection.boundary.start"));
    m_end = segment(QStringLiteral("Ende"), segments);
    m_end->setObjectName(QStringLiteral("selection.boundary.end"));
    row->addWidget(m_start);
    row->addWidget(m_end);
    // A button group is exclusive by default, so checking one segment unchecks the other, and a
    // click on the checked one cannot leave both off.
    auto* group = new QButtonGroup(this);
    group->addButton(m_start);
    group->addButton(m_end);
    column->addWidget(segments);

    // The refresh does not wait for the project's signal, so the tint is right even if setting the
    // boundary emits nothing. Once the model is destroyed, the QPointer is null and a click
    // changes nothing in the project.
    const auto choose = [this](SelectionBoundary boundary) {
        if (m_model)
            m_model->project().setActiveBoundary(boundary);
        refresh();
    };
    connect(m_start, &QToolButton::clicked, this, [choose] { choose(SelectionBoundary::start); });
    connect(m_end, &QToolButton::clicked, this, [choose] { choose(SelectionBoundary::end); });
    connect(&model->project(), &ProjectModel::activeBoundaryChanged, this, &BoundaryPicker::refresh);
    refresh();
}

void BoundaryPicker::refresh()
{
    if (!m_model)
        return;
    const bool start = m_model->project().activeBoundary() == SelectionBoundary::start;
    // setChecked() emits toggled; with the signals blocked, showing the model's state cannot pass
    // for a user's choice.
    const QSignalBlocker blockStart(m_start);
    const QSignalBlocker blockEnd(m_end);
    // An exclusive group ignores the unchecking of its checked button. When the end becomes
    // active, this call may therefore do nothing, and checking m_end below is what clears m_start.
    m_start->setChecked(start);
    m_end->setChecked(!start);
    tintSegments();
}

// The style shades a checked button only a little darker than the others, which
// a dark palette makes all but invisible: the chosen segment takes the
// palette's highlight.
void BoundaryPicker::tintSegments()
{
    for (QToolButton* segment : {m_start, m_end}) {
        // Starting from the picker's own palette gives a segment that is no longer checked its
        // normal colours back.
        QPalette colours = palette();
        if (segment->isChecked()) {
            colours.setColor(QPalette::Button, colours.color(QPalette::Highlight));
            colours.setColor(QPalette::ButtonText, colours.color(QPalette::HighlightedText));
        }
        segment->setPalette(colours);
    }
}

void BoundaryPicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The segments' copied palettes hold the old colours, so they are rebuilt. Setting them
    // changes the children's palettes, not this widget's, so the event does not recur.
    if (event->type() == QEvent::PaletteChange)
        tintSegments();
}

} // namespace belvane
