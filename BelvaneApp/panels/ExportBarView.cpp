/*
 * Offers the export actions, either stacked for the inspector or in a bar that changes between one
 * row and two, and shows the outcome below them. The fades, progress and action widgets exist
 * once; the constructor creates them first and then hands them to the block of the chosen layout.
 * Clicks go to the export model, and its signals come back through refresh(), which decides what
 * is enabled and visible. When the last export's URL changes, followLastExport() additionally
 * opens or closes the iPhone hand-off dialog.
 */
#include "BelvaneApp/panels/ExportBarView.h"

#include "BelvaneApp/presentation/ActivityIndicator.h"
#include "BelvaneApp/presentation/BrandColors.h"
#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/FirstFitContainer.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/ModalDialog.h"
#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/ModalDialog.h"
#include "BelvaneApp/presentation/ProminentButton.h"
#include "BelvaneApp/presentation/ScrollingColumn.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/panels/ExportResultView.h"
#include "BelvaneApp/controls/FadeControls.h"
#include "BelvaneApp/dialogs/IPhoneHandoffDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace belvane {

namespace {

// The symbol is as tall as one line of the caption font and aligned to the top, so it stays beside
// the first line when the text wraps. The whole text also becomes the row's accessible name. The
// parent supplies font and palette and must not be null.
QWidget* noteRow(const QString& identifier, const QString& symbol, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(identifier);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics::symbolGap);
    const QColor secondary = theme::secondary(parent->palette());
    const int size = QFontMetrics(textStyleFont(TextStyle::caption, parent->font())).height();
    layout->addWidget(makeSymbol(symbol, theme::secondary, size, row), 0, Qt::AlignTop);
    QLabel* label = styledLabel(text, TextStyle::caption, secondary, row);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label, 1);
    row->setAccessibleName(text);
    return row;
}

} // namespace

ExportBarView::ExportBarView(EditorViewModel* model, ExportBarLayout layout, bool showsIdleDetails, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_layout(layout)
    , m_showsIdleDetails(showsIdleDetails)
{
    // An export that already exists when the bar is created counts as seen. A later signal with
    // the same URL then does not open the hand-off dialog; only a different URL does.
    if (model->project().lastExport())
        m_lastSeenUrl = model->project().lastExport()->url;
    m_fades = new FadeControls(model, this);
    m_progress = makeProgressRow();
    m_actions = makeActions();

    auto* bar = new QVBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(metrics::controlGap);
    // Only one block is built. m_fit is set by the adaptive one alone, which is why the other
    // methods test it before use.
    bar->addWidget(layout == ExportBarLayout::inspector ? makeInspectorBlock() : makeAdaptiveBlock());
    bar->addWidget(makeBottomSlot());
    bar->addStretch(1);

    const auto update = [this] { refresh(); };
    connect(&model->exports(), &ExportModel::isExportingChanged, this, update);
    // refresh() runs first because it decides whether the note is shown. isHidden() asks for the
    // note's own state; isVisible() would also be false whenever a parent is not on screen.
    connect(&model->project(), &ProjectModel::lastExportIsStaleChanged, this, [this] {
        refresh();
        if (!m_stale->isHidden())
            scrollIntoView(m_stale);
    });
    connect(model, &EditorViewModel::availabilityChanged, this, update);
    // The order matters: refresh() creates or updates the card, followLastExport() then deals with
    // the dialog, and only a card that is present and shown is scrolled to.
    connect(&model->project(), &ProjectModel::lastExportChanged, this, [this] {
        refresh();
        followLastExport();
        if (m_card && !m_card->isHidden())
            scrollIntoView(m_card);
    });
    refresh();
}

// Created once and switched by refresh(), which shows the row only while an export runs. The
// button goes through cancelExport(), which checks the state again.
QWidget* ExportBarView::makeProgressRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics::compactControlGap);
    auto* spinner = new ActivityIndicator(metrics::regularSymbol, row);
    spinner->setAccessibleName(QStringLiteral("AAC wird erstellt und vollständig geprüft"));
    spinner->setObjectName(QStringLiteral("export.progress"));
    layout->addWidget(spinner);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), row);
    cancel->setObjectName(QStringLiteral("export.cancel"));
    cancel->setAutoDefault(false);
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &ExportBarView::cancelExport);
    return row;
}

QWidget* ExportBarView::makeActions()
{
    const bool inspector = m_layout == ExportBarLayout::inspector;
    auto* actions = new QWidget(this);
    // The cast gives both branches a common type, since the two layout pointer types do not
    // convert to each other.
    m_actionsLayout = inspector ? static_cast<QBoxLayout*>(new QVBoxLayout(actions)) : new QHBoxLayout(actions);
    m_actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_actionsLayout->setSpacing(inspector ? metrics::stackGap : metrics::controlGap);

    m_iPhone = new QPushButton(QStringLiteral("Für iPhone vorbereiten"), actions);
    m_iPhone->setObjectName(QStringLiteral("export.iphone"));
    m_iPhone->setAutoDefault(false);
    makeProminent(m_iPhone, BrandColors::accent(), QStringLiteral("iphone"));
    m_iPhone->setToolTip(QStringLiteral("Erstellt die fertige Audiodatei für die Übertragung aufs iPhone und zeigt danach die "
                                        "GarageBand-Schritte."));
    m_save = new QPushButton(QStringLiteral("Datei exportieren"), actions);
    m_save->setObjectName(QStringLiteral("export.save"));
    m_save->setAutoDefault(false);
    m_save->setIcon(symbolIcon(QStringLiteral("document-save")));
    auto* menu = new QMenu(m_save);
    QAction* ringtone = menu->addAction(QStringLiteral("Klingeltondatei (.m4r)"));
    ringtone->setObjectName(QStringLiteral("export.save.ringtone"));
    QAction* garageBand = menu->addAction(QStringLiteral("iPhone über GarageBand (.m4a)"));
    garageBand->setObjectName(QStringLiteral("export.save.garageband"));
    // With a menu attached, a press opens the menu, so the export starts from its entries and the
    // button needs no clicked handler of its own.
    m_save->setMenu(menu);
    for (QPushButton* button : {m_iPhone, m_save}) {
        // Only the inspector stretches the buttons to the column's width and gives them the larger
        // height; in the bar they keep their natural size.
        if (!inspector)
            continue;
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(metrics::largeControlHeight);
    }
    m_actionsLayout->addWidget(m_iPhone);
    m_actionsLayout->addWidget(m_save);

    // The export captures the view model only, so a bar closed while the
    // save dialog is open leaves nothing dangling.
    const auto exportAs = [this](ExportFileType type) {
        if (m_model)
            static_cast<void>(m_model->exports().chooseDestinationAndExport(type));
    };
    // This button and the GarageBand menu entry start the same export. Whether the hand-off dialog
    // follows depends on the exported file, not on which of the two was clicked.
    connect(m_iPhone, &QPushButton::clicked, this, [exportAs] { exportAs(ExportFileType::garageBand); });
    connect(ringtone, &QAction::triggered, this, [exportAs] { exportAs(ExportFileType::ringtone); });
    connect(garageBand, &QAction::triggered, this, [exportAs] { exportAs(ExportFileType::garageBand); });
    return actions;
}

// Needs the fades, progress and action widgets to exist already; adding them to the column also
// makes them children of the block.
QWidget* ExportBarView::makeInspectorBlock()
{
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::groupGap);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(metrics::symbolGap);
    const QFont headline = textStyleFont(TextStyle::headline, font());
    heading->addWidget(makeSymbol(QStringLiteral("arrow.up.forward.app"), theme::primary,
                                            QFontMetrics(headline).height(), block));
    heading->addWidget(styledLabel(QStringLiteral("3. Vorschau & Export"), TextStyle::headline, theme::primary(palette()), block), 1);
    column->addLayout(heading);
    column->addWidget(m_fades);
    column->addWidget(m_progress, 0, Qt::AlignLeft);
    column->addWidget(m_actions);
    return block;
}

QWidget* ExportBarView::makeAdaptiveBlock()
{
    // The size comes from the controls themselves through oneRowSize(), because this row's own
    // layout does not hold them while the two-row arrangement is in use.
    auto* oneRow = new ArrangementWidget([this] { return oneRowSize(); });
    m_oneRow = new QHBoxLayout(oneRow);
    m_oneRow->setContentsMargins(0, 0, 0, 0);
    m_oneRow->setSpacing(metrics::groupGap);
    m_oneRow->addItem(new QSpacerItem(metrics::wideGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto* twoRows = new ArrangementWidget;
    auto* rows = new QVBoxLayout(twoRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(metrics::stackGap);
    m_firstRow = new QHBoxLayout;
    m_firstRow->addStretch(1);
    m_secondRow = new QHBoxLayout;
    m_secondRow->addStretch(1);
    rows->addLayout(m_firstRow);
    rows->addLayout(m_secondRow);

    m_fit = new FirstFitContainer(oneRow, twoRows, this);
    // The controls start in one row. This call comes before the connection, so they have a place
    // even if the container never reports a change.
    placeAdaptiveControls(true);
    connect(m_fit, &FirstFitContainer::arrangementChanged, this, &ExportBarView::placeAdaptiveControls);
    return m_fit;
}

// Adds up what the single row would need, wherever the controls currently are. With a groupGap of
// 12 and a wideGap of 24 as sample values, fades 200 wide and actions 300 wide give 200 + 12 + 24
// + 12 + 300 = 548; a visible progress row of 100 adds 112, making 660. The sum mirrors the
// spacing and spacer of makeAdaptiveBlock(), so a change there has to be made here too.
QSize ExportBarView::oneRowSize() const
{
    const QSize fades = m_fades->sizeHint();
    const QSize actions = m_actions->sizeHint();
    int width = fades.width() + metrics::groupGap + metrics::wideGap + metrics::groupGap + actions.width();
    int height = std::max(fades.height(), actions.height());
    if (!m_progress->isHidden()) {
        width += m_progress->sizeHint().width() + metrics::groupGap;
        height = std::max(height, m_progress->sizeHint().height());
    }
    return {width, height};
}

void ExportBarView::placeAdaptiveControls(bool oneRow)
{
    // The controls move between the arrangements (never two of each); the
    // container calls this on a later turn, never inside a click.
    if (oneRow) {
        // Index 0 puts the fades in front of the spacer created with the row, while the others are
        // appended after it: fades, spacer, progress, actions. Adding a widget to a layout takes
        // it out of its former one, so no separate removal is needed.
        m_oneRow->insertWidget(0, m_fades);
        m_oneRow->addWidget(m_progress);
        m_oneRow->addWidget(m_actions);
        return;
    }
    // The first row reads fades, stretch, progress; the second has its stretch in front, so the
    // actions sit at the far end.
    m_firstRow->insertWidget(0, m_fades);
    m_firstRow->addWidget(m_progress);
    m_secondRow->addWidget(m_actions);
}

// False in the inspector layout, where there is no container to ask.
bool ExportBarView::showsOneRow() const
{
    return m_fit && m_fit->showsWide();
}

// Holds the two notes from the start. The result card is missing here because it needs an export
// to show; refresh() inserts it above the notes when the first one exists.
QWidget* ExportBarView::makeBottomSlot()
{
    m_bottom = new QWidget(this);
    auto* slot = new QVBoxLayout(m_bottom);
    slot->setContentsMargins(0, 0, 0, 0);
    m_stale = noteRow(QStringLiteral("export.stale"), QStringLiteral("view-refresh"),
                      QStringLiteral("Die Auswahl wurde geändert – für einen aktuellen Export erneut vorbereiten."), m_bottom);
    m_readiness = noteRow(QStringLiteral("export.readiness"), QStringLiteral("checkmark.shield"),
                          QStringLiteral("AAC-LC · 44,1 kHz · Stereo · maximal 30 Sekunden"), m_bottom);
    slot->addWidget(m_stale);
    slot->addWidget(m_readiness);
    return m_bottom;
}

void ExportBarView::setShowsIdleDetails(bool shows)
{
    if (shows == m_showsIdleDetails)
        return;
    m_showsIdleDetails = shows;
    refresh();
}

// Brings all controls in line with the model. In the bottom slot at most one thing shows: the card
// if there is a last export, otherwise the stale note if the export is outdated, otherwise the
// readiness line if idle details are wanted. If none applies, the slot itself is hidden and takes
// no space.
void ExportBarView::refresh()
{
    if (!m_model)
        return;
    const EditorViewModel& model = *m_model;
    const bool available = model.availability(ProjectOperation::exportAudio).isAvailable();
    m_iPhone->setEnabled(available);
    m_save->setEnabled(available);
    // Hidden while exporting, or shown while not exporting, means the row is in the wrong state;
    // only then is it switched. The container is told as well, because the row's width counts in
    // oneRowSize().
    if (m_progress->isHidden() == model.exports().isExporting()) {
        m_progress->setVisible(model.exports().isExporting());
        if (m_fit)
            m_fit->updateGeometry();
    }

    const std::optional<ExportVerification>& last = model.project().lastExport();
    // The card is created for the first export and reused for later ones. When the last export
    // goes away, the card is only hidden, so the next export finds it again.
    if (last && !m_card) {
        m_card = new ExportResultView(m_model, *last, m_layout == ExportBarLayout::inspector,
                                      [this] { setShowsIPhoneHandoff(true); }, m_bottom);
        static_cast<QVBoxLayout*>(m_bottom->layout())->insertWidget(0, m_card);
    } else if (last) {
        m_card->setExport(*last);
    }
    if (m_card)
        m_card->setVisible(last.has_value());
    m_stale->setVisible(!last && model.project().lastExportIsStale());
    m_readiness->setVisible(!last && !model.project().lastExportIsStale() && m_showsIdleDetails);
    m_bottom->setVisible(last || model.project().lastExportIsStale() || m_showsIdleDetails);
}

// Reacts to a change of URL, not to each signal. The same URL twice in a row does nothing, but if
// the export was cleared in between, the empty value was remembered and the same URL counts as
// new. A cleared export or a file that is not for GarageBand passes false and so closes an open
// dialog.
void ExportBarView::followLastExport()
{
    if (!m_model)
        return;
    std::optional<QUrl> url;
    if (m_model->project().lastExport())
        url = m_model->project().lastExport()->url;
    if (url == m_lastSeenUrl)
        return;
    m_lastSeenUrl = url;
    setShowsIPhoneHandoff(url && ExportResultView::isGarageBandFile(*url));
}

// Closing goes through reject(), so the finished handler below does the cleanup in each case.
// Opening needs a last export that is a GarageBand file and no dialog still present, which keeps a
// second one from being stacked on the first.
void ExportBarView::setShowsIPhoneHandoff(bool shows)
{
    m_showsIPhoneHandoff = shows;
    if (!shows) {
        if (m_dialog)
            m_dialog->reject();
        return;
    }
    const std::optional<ExportVerification>& last = m_model ? m_model->project().lastExport() : std::nullopt;
    if (m_dialog || !last || !ExportResultView::isGarageBandFile(last->url))
        return;
    // The callback holds a guarded pointer to the model, which turns null when the model is
    // destroyed, so a late click in the dialog then does nothing.
    QPointer<EditorViewModel> model = m_model;
    m_dialog = new IPhoneHandoffDialog(last->url, [model] {
        if (model)
            model->exports().revealLastExportInFileManager();
    }, this);
    // The handler keeps its own reference to the dialog it was made for, so one that is no longer
    // the current dialog leaves the flag alone. deleteLater() is used because the dialog is still
    // emitting this signal and must not be destroyed during it.
    connect(m_dialog, &QDialog::finished, this, [this, dialog = m_dialog] {
        if (dialog == m_dialog)
            m_showsIPhoneHandoff = false;
        if (dialog)
            dialog->deleteLater();
    });
    showModal(m_dialog);
}

IPhoneHandoffDialog* ExportBarView::handoffDialog() const
{
    return m_dialog;
}

// Tests again whether an export is running, since it may have ended between the last refresh and
// the click.
void ExportBarView::cancelExport()
{
    if (m_model && m_model->exports().isExporting())
        m_model->exports().cancelExport();
}

} // namespace belvane
