/*
 * Offers three fixed lengths as checkable buttons, with a note and an optional ring. A click hands
 * the seconds to the view model; the display itself follows setSelection(), which decides for each
 * button whether it is enabled, checked and tinted. The last selection and its editable flag are
 * kept, so that a click can show them again without the caller's help.
 */
#include "BelvaneApp/controls/DurationPresets.h"

#include "BelvaneApp/presentation/BrandColors.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/ProminentButton.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/presentation/WrappingLabel.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/controls/SelectionChecks.h"
#include "BelvaneApp/controls/SelectionDurationRing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace belvane {

DurationPresets::DurationPresets(EditorViewModel* model, bool showsSelectionRing, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setAccessibleName(QStringLiteral("Schnelle Länge für die Klingeltonauswahl"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::captionGap);
    column->addWidget(styledLabel(QStringLiteral("Schnelle Länge"), TextStyle::caption, theme::secondary(palette()), this));

    auto* row = new QHBoxLayout;
    row->setSpacing(metrics::controlGap);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(metrics::symbolGap);
    for (const int seconds : {10, 20, 30}) {
        auto* button = new QPushButton(presetLabel(seconds), this);
        button->setObjectName(QStringLiteral("selection.duration.%1").arg(seconds));
        button->setAccessibleName(QStringLiteral("Auswahl auf %1 Sekunden setzen").arg(seconds));
        button->setCheckable(true);
        // Inside a dialog a push button is auto-default and could take the Enter key; a quick
        // length must be chosen on purpose.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        m_presets.push_back({seconds, button});
        // Qt has already flipped the checkable button when this runs: with 20 s selected, a click
        // on 20 unchecks it, and showing the selection again checks it. The stored selection is
        // read after the model call, so one that arrived through setSelection() during that call
        // is the one shown.
        connect(button, &QPushButton::clicked, this, [this, seconds] {
            if (m_model)
                m_model->setSelectionDuration(seconds);
            // A click on the current length changes nothing: show the model again.
            if (m_selection)
                setSelection(*m_selection, m_canEditSelection);
        });
    }
    row->addLayout(buttons);
    if (showsSelectionRing) {
        m_ring = new SelectionDurationRing(this);
        row->addWidget(m_ring, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    column->addLayout(row);

    auto* note = new WrappingLabel(this);
    note->setText(QStringLiteral("Der Start bleibt erhalten. Das Ende verschiebt sich auf die gewählte Länge."));
    note->setTextFormat(Qt::PlainText);
    applyTextStyle(note, TextStyle::smallCaption);
    setForeground(note, theme::tertiary(palette()));
    column->addWidget(note);
}

QString DurationPresets::presetLabel(int seconds)
{
    return QStringLiteral("%1 Sek.").arg(seconds);
}

void DurationPresets::setSelection(const TimeSelection& selection, bool canEditSelection)
{
    // The click handler passes the stored selection itself, which makes this a self-assignment.
    m_selection = selection;
    m_canEditSelection = canEditSelection;
    // With a start at 50 s in a 65 s file, 15 s remain: 10 is enabled, 20 and 30 are not. Being
    // current is judged apart from that, so a button can be highlighted while it is disabled.
    for (Preset& preset : m_presets) {
        const bool current = selection_checks::presetIsCurrent(preset.seconds, selection.start(), selection.end());
        preset.button->setEnabled(canEditSelection
                                  && selection_checks::presetFits(preset.seconds, selection.start(), selection.sourceDuration()));
        // Keeps the programmatic check from sending toggled to listeners.
        const QSignalBlocker blocker(preset.button);
        preset.button->setChecked(current);
        // The styling is touched just when the highlight changes; tinted remembers what was last
        // applied and starts as false, matching a fresh button.
        if (current == preset.tinted)
            continue;
        preset.tinted = current;
        if (current)
            makeProminent(preset.button, BrandColors::accent());
        else
            clearProminent(preset.button);
    }
    // The ring exists only if the constructor was asked for it.
    if (m_ring)
        m_ring->setDuration(selection.duration());
}

} // namespace belvane
