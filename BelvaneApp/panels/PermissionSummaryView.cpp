/*
 * Shows a warning row with a settings button above a fixed note on system audio. The constructor
 * builds both rows once; afterwards refresh only switches the warning row on or off from the
 * permission states in the devices model. That runs once at the end of construction and again on
 * each permissionStatesChanged. The model is held as a plain pointer and used without a test, so
 * it must not be null and must outlive the view's use of it.
 */
#include "BelvaneApp/panels/PermissionSummaryView.h"

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/panels/RefreshOn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace belvane {

namespace {

QColor warningOrange()
{
    return QColor(255, 149, 0);
}

} // namespace

PermissionSummaryView::PermissionSummaryView(EditorViewModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::itemGap);

    m_warningRow = new QWidget(this);
    m_warningRow->setObjectName(QStringLiteral("permission.microphone-row"));
    auto* row = new QHBoxLayout(m_warningRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics::controlGap);
    auto* warningSymbol = new DecorativeSymbol(QStringLiteral("exclamationmark.shield"), metrics::regularSymbol, m_warningRow);
    // The warning colour ignores the palette, unlike the note's symbol below, which asks the theme
    // for its secondary colour.
    warningSymbol->setColour([](const QPalette&) { return warningOrange(); });
    auto* warning = new QLabel(warningText(), m_warningRow);
    // A QLabel otherwise guesses whether its text is rich text.
    warning->setTextFormat(Qt::PlainText);
    applyTextStyle(warning, TextStyle::note);
    m_openSettings = new QPushButton(QStringLiteral("Systemeinstellungen öffnen"), m_warningRow);
    m_openSettings->setAutoDefault(false);
    applyTextStyle(m_openSettings, TextStyle::note);
    row->addWidget(warningSymbol);
    row->addWidget(warning);
    row->addWidget(m_openSettings);
    column->addWidget(m_warningRow, 0, Qt::AlignHCenter);

    auto* note = new QWidget(this);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(metrics::symbolGap);
    auto* noteSymbol = new DecorativeSymbol(QStringLiteral("checkmark.shield"), metrics::smallSymbol, note);
    noteSymbol->setColour([](const QPalette& palette) { return theme::secondary(palette); });
    auto* noteText = new QLabel(systemAudioNote(), note);
    noteText->setTextFormat(Qt::PlainText);
    applyTextStyle(noteText, TextStyle::caption);
    useSecondaryColour(noteText);
    noteRow->addWidget(noteSymbol);
    noteRow->addWidget(noteText, 1);
    column->addWidget(note, 0, Qt::AlignHCenter);

    // The settings open in their own task in the view model; nothing comes back.
    connect(m_openSettings, &QPushButton::clicked, this, [this] { m_model->devices().openPermissionSettings(PermissionKind::microphone); });
    refreshOn(model, this, [this] { refresh(); }, &DevicesModel::permissionStatesChanged);
    // The signal reports later changes only. Without this first call the warning row would appear
    // together with its parent, whatever the permission is.
    refresh();
}

QString PermissionSummaryView::warningText()
{
    return QStringLiteral("Der Zugriff auf Audioeingänge ist nicht erlaubt.");
}

QString PermissionSummaryView::systemAudioNote()
{
    return QStringLiteral("Systemaudio wird nur nach deiner Auswahl der Audioausgabe aufgenommen.");
}

void PermissionSummaryView::refresh()
{
    // The states are a const map, so the entry is looked up with find, which adds nothing. A
    // missing microphone entry counts as not denied.
    const PermissionStates& states = m_model->devices().permissionStates();
    const auto microphone = states.find(PermissionKind::microphone);
    // Only a known denial shows the row; any other state hides it. A hidden row takes no space in
    // the column, so the note moves up.
    m_warningRow->setVisible(microphone != states.end() && microphone->second == PermissionState::denied);
}

} // namespace belvane
