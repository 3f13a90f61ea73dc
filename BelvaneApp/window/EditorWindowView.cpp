/*
 * Builds the main window: a toolbar above a stack that shows either the welcome page or the editor
 * page. The editor page holds a wide and a narrow body with matching slots, and its size decides
 * which body receives the panels. Model signals lead to refreshContent and refreshToolbar, which
 * read the current state afresh instead of tracking changes. Requests to record go through the
 * authorization flow, except for a device picked from the menu, which is offered only once
 * recording is authorized.
 */
#include "BelvaneApp/window/EditorWindowView.h"

#include "BelvaneApp/presentation/DetachedOperation.h"
#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/PlainText.h"
#include "BelvaneApp/presentation/ScrollingColumn.h"
#include "BelvaneApp/presentation/ShrinkableColumn.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/window/PresentationCoordinator.h"
#include "BelvaneApp/waveform/WaveformBottomRow.h"
#include "BelvaneApp/waveform/WaveformDetailArea.h"
#include "BelvaneApp/waveform/WaveformEditorView.h"
#include "BelvaneApp/panels/DocumentHeaderView.h"
#include "BelvaneApp/panels/ExportBarView.h"
#include "BelvaneApp/dialogs/RecordingAuthorizationFlow.h"
#include "BelvaneApp/panels/SourceWelcomeView.h"
#include "BelvaneApp/panels/TimelineControlsView.h"
#include "BelvaneApp/panels/TransportView.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <utility>

namespace belvane {

namespace {

// A plain frame draws in its foreground colour, so the role set here decides the divider's colour.
QFrame* line(QFrame::Shape shape, QWidget* parent)
{
    auto* divider = new QFrame(parent);
    divider->setFrameShape(shape);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    return divider;
}

// A place in a layout that one panel occupies, with the layout's insets.
QVBoxLayout* panelSlot(QBoxLayout* parentLayout, QWidget* parent, int stretch = 0)
{
    // The holder keeps the slot's position and stretch when its panel moves to the other body.
    // Callers keep the returned layout and later set the panel's insets on it.
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    parentLayout->addWidget(holder, stretch);
    return layout;
}

QToolButton* toolButton(QWidget* parent, const QString& objectName)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The order matters: the coordinator takes the central widget that buildPages sets, and the
// refreshes at the end touch the buttons, the pages and the model. Connecting to the model reports
// nothing about its present state, so both refreshes run once by hand.
EditorWindowView::EditorWindowView(EditorViewModel* model, QWidget* parent)
    : QMainWindow(parent)
    , m_model(model)
    , m_undoStack(new QUndoStack(this))
    , m_authorization(new RecordingAuthorizationFlow(model, this))
{
    setObjectName(QStringLiteral("editor"));
    // Qt replaces `[*]` with its mark for unsaved changes while the window is flagged as modified,
    // and with nothing otherwise.
    setWindowTitle(QStringLiteral("Belvane[*]"));
    resize(defaultSize);
    buildToolbar();
    buildPages();
    connectModel();
    m_model->project().setUndoStack(m_undoStack);
    m_presentations = new PresentationCoordinator(model, this, centralWidget());
    // Only notes that a file was chosen here; focusWaveformAfterImport uses the note up when an
    // import ends.
    connect(m_presentations, &PresentationCoordinator::fileChosen, this, [this] { m_focusesWaveformAfterImport = true; });
    refreshContent();
    refreshToolbar();
}

void EditorWindowView::requestOpenFile()
{
    m_presentations->requestOpenFile();
}

// The undo stack is a child of this window and goes with it, so the project must let go of it
// first. If the project has been given a different stack by then, that one is left in place.
EditorWindowView::~EditorWindowView()
{
    if (m_model && m_model->project().undoStack() == m_undoStack)
        m_model->project().setUndoStack(nullptr);
}

void EditorWindowView::buildToolbar()
{
    auto* toolbar = addToolBar(QStringLiteral("Werkzeuge"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // Together with the blocked context menu below, this keeps the toolbar from being switched off
    // through Qt's own toolbar menu.
    toolbar->toggleViewAction()->setEnabled(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);

    m_openFile = toolButton(toolbar, QStringLiteral("toolbar.open-file"));
    m_openFile->setText(QStringLiteral("Datei öffnen"));
    m_openFile->setIcon(symbolIcon(QStringLiteral("document-open")));
    m_openFile->setToolTip(QStringLiteral("Lokale Audiodatei öffnen (Strg+O)"));
    connect(m_openFile, &QToolButton::clicked, this, &EditorWindowView::requestOpenFile);
    toolbar->addWidget(m_openFile);

    // Takes the spare width, which pushes the recording buttons to the far end.
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);

    m_systemAudio = toolButton(toolbar, QStringLiteral("toolbar.system-audio"));
    m_systemAudio->setText(QStringLiteral("Systemaudio"));
    m_systemAudio->setIcon(symbolIcon(QStringLiteral("audio-speakers")));
    connect(m_systemAudio, &QToolButton::clicked, this, [this] { requestRecording(PendingRecordingAuthorization::systemAudio); });
    // A widget in a QToolBar is shown and hidden through the action that addWidget returns, not
    // through the widget itself. That is why refreshToolbar works with these items.
    m_systemAudioItem = toolbar->addWidget(m_systemAudio);

    m_inputDevice = toolButton(toolbar, QStringLiteral("toolbar.input-device"));
    m_inputDevice->setIcon(symbolIcon(QStringLiteral("audio-input-microphone")));
    m_deviceMenu = new QMenu(m_inputDevice);
    // Connected once for all forms of the button, so the conditions are read at the moment of the
    // click.
    connect(m_inputDevice, &QToolButton::clicked, this, [this] {
        // Only the unlock form has a click of its own; the menu form pops up.
        if (m_model && !m_model->recording().isContentAuthorized() && !m_model->devices().inputDevices().empty())
            requestRecording(PendingRecordingAuthorization::inputDevice);
    });
    m_inputDeviceItem = toolbar->addWidget(m_inputDevice);

    m_stop = toolButton(toolbar, QStringLiteral("toolbar.stop-recording"));
    m_stop->setAutoRaise(false);
    connect(m_stop, &QToolButton::clicked, this, &EditorWindowView::stopOrCancelRecording);
    m_stopItem = toolbar->addWidget(m_stop);
}

// Makes both pages and both bodies up front; afterwards only the current page, the current body
// and the place of the panels change.
void EditorWindowView::buildPages()
{
    auto* central = new QWidget(this);
    central->setMinimumSize(metrics::minimumWindowContent);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(central);
    centralLayout->addWidget(m_pages);
    setCentralWidget(central);

    // The callbacks and the file signal lead to the same methods as the toolbar buttons, so both
    // ways in behave alike.
    auto* welcome = new SourceWelcomeView(
        m_model, [this] { requestRecording(PendingRecordingAuthorization::systemAudio); },
        [this] { requestRecording(PendingRecordingAuthorization::inputDevice); }, {}, m_pages);
    connect(welcome, &SourceWelcomeView::fileRequested, this, &EditorWindowView::requestOpenFile);
    m_welcome = welcome;
    m_pages->addWidget(m_welcome);

    m_editorPage = new QWidget(m_pages);
    auto* page = new QVBoxLayout(m_editorPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_header = new DocumentHeaderView(m_model, m_editorPage);
    page->addWidget(m_header);
    page->addWidget(line(QFrame::HLine, m_editorPage));
    m_bodies = new QStackedWidget(m_editorPage);
    page->addWidget(m_bodies, 1);
    m_pages->addWidget(m_editorPage);
    // The filter sits on the page, not the window, so chooseLayout gets the room left beside the
    // toolbar.
    m_editorPage->installEventFilter(this);

    // The waveform and the transport are made once and moved between the bodies, so they keep
    // their state when the layout changes. Until placePanels puts them into a slot they belong to
    // the page but to no layout.
    m_waveform = new WaveformEditorView(m_model, m_editorPage);
    m_waveform->setBottomRow(new WaveformBottomRow(m_model, m_waveform, m_waveform));
    m_transport = new TransportView(m_model, {}, m_editorPage);

    buildRegularBody();
    buildCompactBody();
    // Needs both bodies, as it picks its target among their slots.
    placePanels();
}

// The wide layout: waveform over transport in a column that takes the spare width, and beside it
// an inspector of fixed width with the timeline and export panels. The inspector scrolls on its
// own, so a low window leaves the waveform where it is.
void EditorWindowView::buildRegularBody()
{
    m_regularBody = new QWidget(m_bodies);
    auto* row = new QHBoxLayout(m_regularBody);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* column = new QWidget(m_regularBody);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    // The only stretch in this column, so added height goes to the waveform and the transport
    // keeps its own.
    m_regularSlots.waveform = panelSlot(columnLayout, column, 1);
    m_regularSlots.transport = panelSlot(columnLayout, column);
    row->addWidget(column, 1);
    row->addWidget(line(QFrame::VLine, m_regularBody));

    auto* inspector = new QScrollArea(m_regularBody);
    inspector->setObjectName(QStringLiteral("editor.inspector"));
    inspector->setAccessibleName(QStringLiteral("Klingelton-Inspektor"));
    inspector->setFixedWidth(metrics::inspectorWidth);
    makeScrollingColumn(inspector);
    inspector->setBackgroundRole(QPalette::Window);
    auto* content = new QWidget(inspector);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(metrics::inspectorInset, metrics::inspectorInset, metrics::inspectorInset, metrics::inspectorInset);
    contentLayout->setSpacing(metrics::sectionGap);

    auto* heading = new QWidget(content);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(metrics::symbolGap);
    auto* headingSymbol = new QLabel(heading);
    headingSymbol->setPixmap(symbolIcon(QStringLiteral("waveform.badge.plus"), theme::accent(palette())).pixmap(metrics::sectionSymbol, metrics::sectionSymbol));
    auto* headingText = new QLabel(QStringLiteral("Klingelton"), heading);
    applyTextStyle(headingText, TextStyle::sectionTitle);
    headingRow->addWidget(headingSymbol);
    headingRow->addWidget(headingText);
    headingRow->addStretch();
    contentLayout->addWidget(heading);

    m_regularSlots.timeline = panelSlot(contentLayout, content);
    contentLayout->addWidget(line(QFrame::HLine, content));
    m_regularSlots.exportBar = panelSlot(contentLayout, content);
    // Takes up the height left below, so the panels stay at the top of a tall inspector.
    contentLayout->addStretch();
    inspector->setWidget(content);
    row->addWidget(inspector);
    m_bodies->addWidget(m_regularBody);
}

// One column; when the window is lower than the panels need, the column
// scrolls instead of squeezing the panels below their smallest size.
void EditorWindowView::buildCompactBody()
{
    auto* scroller = new QScrollArea(m_bodies);
    scroller->setObjectName(QStringLiteral("editor.compact"));
    makeScrollingColumn(scroller);
    auto* content = new ShrinkableColumn(scroller);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The same four slots as in the wide body, but stacked, with the timeline between waveform and
    // transport. placePanels relies on both sets being complete.
    m_compactSlots.waveform = panelSlot(column, content, 1);
    m_compactSlots.timeline = panelSlot(column, content);
    m_compactSlots.transport = panelSlot(column, content);
    column->addWidget(line(QFrame::HLine, content));
    m_compactSlots.exportBar = panelSlot(column, content);
    scroller->setWidget(content);
    // The scroll area itself is the body, so this is what the stack switches to.
    m_compactBody = scroller;
    m_bodies->addWidget(m_compactBody);
}

// The insets and detail heights of the two layouts, compact height first.
void EditorWindowView::buildLayoutPanels()
{
    // The timeline and export panels receive their form in the constructor, so a change between
    // wide and narrow needs new ones. A change of height alone ends here and keeps them, along
    // with any state they hold.
    if (m_panelsBuiltForRegular == m_regular)
        return;
    m_panelsBuiltForRegular = m_regular;
    // Losing its parent takes an old panel out of its slot at once, while deletion waits for the
    // event loop, so a call still running inside it can finish. On the first pass there is nothing
    // to remove.
    for (QWidget* old : {static_cast<QWidget*>(m_timeline), static_cast<QWidget*>(m_exportBar)}) {
        if (!old)
            continue;
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_timeline = new TimelineControlsView(
        m_model, m_regular ? TimelineControlsLayout::inspector : TimelineControlsLayout::adaptive, {}, m_editorPage);
    // The idle details follow the same condition as in placePanels, which sets it again because a
    // change of height does not come with a new panel.
    m_exportBar = new ExportBarView(m_model, m_regular ? ExportBarLayout::inspector : ExportBarLayout::adaptive,
                                    m_regular || !m_compactHeight, m_editorPage);
}

// Brings panels, insets and the visible body in line with m_regular and m_compactHeight. It can
// run repeatedly: addWidget takes a panel out of the layout it was in, so none ends up in two
// slots.
void EditorWindowView::placePanels()
{
    buildLayoutPanels();
    const bool c = m_compactHeight;
    m_exportBar->setShowsIdleDetails(m_regular || !c);
    const Slots& target = m_regular ? m_regularSlots : m_compactSlots;
    target.waveform->addWidget(m_waveform);
    target.timeline->addWidget(m_timeline);
    target.transport->addWidget(m_transport);
    target.exportBar->addWidget(m_exportBar);
    // With enough height both widths share one set of heights; only a low window tells wide from
    // narrow.
    const metrics::DetailHeights heights = !c ? metrics::detailHeights
                                           : m_regular ? metrics::compactDetailHeights
                                                       : metrics::narrowCompactDetailHeights;
    m_waveform->setDetailHeights(heights.least, heights.ideal);
    if (m_regular) {
        const int top = c ? metrics::compactWaveformTopInset : metrics::waveformTopInset;
        const int y = c ? metrics::compactPanelInsetY : metrics::panelInsetY;
        target.waveform->setContentsMargins(metrics::panelInset, top, metrics::panelInset, 0);
        target.transport->setContentsMargins(metrics::panelInset, y, metrics::panelInset, y);
        // The inspector's content already has insets of its own, so these two slots add none.
        target.timeline->setContentsMargins(0, 0, 0, 0);
        target.exportBar->setContentsMargins(0, 0, 0, 0);
    } else {
        // In the narrow body no outer layout supplies insets, so each slot sets its own sides. The
        // transport has no top inset, as the timeline's bottom inset already separates the two.
        const int side = c ? metrics::compactPanelInset : metrics::panelInset;
        const int top = c ? metrics::narrowCompactWaveformTopInset : metrics::waveformTopInset;
        const int timelineY = c ? metrics::compactStackedPanelInsetY : metrics::stackedPanelInsetY;
        const int exportY = c ? metrics::compactPanelInsetY : metrics::stackedPanelInsetY;
        target.waveform->setContentsMargins(side, top, side, 0);
        target.timeline->setContentsMargins(side, timelineY, side, timelineY);
        target.transport->setContentsMargins(side, 0, side, c ? metrics::compactPanelInsetY : metrics::panelInsetY);
        target.exportBar->setContentsMargins(side, exportY, side, exportY);
    }
    // Switched last, so the body that appears already holds its panels.
    m_bodies->setCurrentWidget(m_regular ? m_regularBody : m_compactBody);
}

// Only watches: the event is passed on, so the page still handles its own resize.
bool EditorWindowView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editorPage && event->type() == QEvent::Resize)
        chooseLayout(static_cast<QResizeEvent*>(event)->size());
    return QMainWindow::eventFilter(watched, event);
}

// Reduces the size to two yes-or-no choices and acts only when one of them changes, so most steps
// of dragging the window's edge cost nothing. A page exactly at both thresholds counts as wide and
// not as low.
void EditorWindowView::chooseLayout(QSize offered)
{
    const bool regular = offered.width() >= regularWidthThreshold;
    const bool compactHeight = offered.height() < compactHeightThreshold;
    if (m_layoutChosen && regular == m_regular && compactHeight == m_compactHeight)
        return;
    const bool first = !m_layoutChosen;
    m_layoutChosen = true;
    // Stored before the placement is put off. If the size crosses a threshold again before the
    // timer fires, each waiting call places the panels for the latest choice, not for the one that
    // queued it.
    m_regular = regular;
    m_compactHeight = compactHeight;
    // The first size places the panels at once, before anything is shown or focused.
    if (first) {
        placePanels();
        emit layoutChanged(m_regular, m_compactHeight);
        return;
    }
    // Moving a focused field commits it; never while its own event is on the stack.
    QTimer::singleShot(0, this, [this] {
        placePanels();
        emit layoutChanged(m_regular, m_compactHeight);
    });
}

// Slots run in the order they were connected, so on a new document the page is switched before the
// panels scroll to the top. With this window as the context, the connections end with it.
void EditorWindowView::connectModel()
{
    EditorViewModel* model = m_model;
    const auto content = [this] { refreshContent(); };
    const auto toolbar = [this] { refreshToolbar(); };
    connect(&model->project(), &ProjectModel::documentChanged, this, content);
    connect(&model->project(), &ProjectModel::documentChanged, this, &EditorWindowView::scrollPanelsToTop);
    // The recording state drives both refreshes: the buttons change with it, and so does the page,
    // since a recording without a document shows the editor.
    connect(&model->recording(), &RecordingModel::recordingStateChanged, this, content);
    connect(&model->recording(), &RecordingModel::recordingStateChanged, this, toolbar);
    connect(model, &EditorViewModel::availabilityChanged, this, toolbar);
    connect(&model->recording(), &RecordingModel::isContentAuthorizedChanged, this, toolbar);
    connect(&model->devices(), &DevicesModel::inputDevicesChanged, this, toolbar);
    // Only the end of an import counts, whether or not it brought a document.
    connect(model, &EditorViewModel::isImportingChanged, this, [this](bool importing) {
        if (!importing)
            focusWaveformAfterImport();
    });
}

void EditorWindowView::focusWaveformAfterImport()
{
    // The exchange clears the note before the document is checked, so an import that leaves no
    // document uses it up too. An import not started by choosing a file here finds no note and
    // leaves the focus alone.
    if (!std::exchange(m_focusesWaveformAfterImport, false) || !m_model->project().document())
        return;
    // Once the editor page shows and has laid out its panels.
    QTimer::singleShot(0, this, [this] {
        // Checked when the timer fires, as the page or the area's state may have changed since the
        // import ended.
        QWidget* detail = m_waveform->detailArea();
        if (detail->isVisible() && detail->isEnabled() && detail->focusPolicy() != Qt::NoFocus)
            detail->setFocus(Qt::OtherFocusReason);
    });
}

// A new document starts with its ruler and handles in sight, whatever the
// last one was scrolled to.
void EditorWindowView::scrollPanelsToTop()
{
    // The search goes through all levels, so it reaches the inspector, the narrow body and any
    // scroll area inside the panels, also in the body that is hidden just now.
    for (QScrollArea* area : m_bodies->findChildren<QScrollArea*>())
        area->verticalScrollBar()->setValue(0);
}

bool EditorWindowView::showsWelcome() const
{
    // An active recording counts as content: without a document the editor page shows while it
    // runs, and the welcome page comes back if it ends with none.
    return !m_model->project().document() && !m_model->recording().recordingState().isActive();
}

void EditorWindowView::refreshContent()
{
    const bool welcome = showsWelcome();
    m_pages->setCurrentWidget(welcome ? m_welcome : m_editorPage);
    // The name belongs to the central widget that both pages share, so it has to change along with
    // the page.
    centralWidget()->setAccessibleName(welcome ? QStringLiteral("Audioquelle wählen") : QStringLiteral("Ringtone-Editor"));
}

// Has two exclusive forms: the stop button alone while a recording is active, otherwise the two
// source buttons. The early return may leave the hidden source buttons out of date, because the
// next change of the recording state runs this again before they are needed.
void EditorWindowView::refreshToolbar()
{
    const EditorViewModel& model = *m_model;
    // Set ahead of the early return, so it also holds during a recording.
    m_openFile->setEnabled(model.availability(ProjectOperation::importFile).isAvailable());

    const RecordingState& state = model.recording().recordingState();
    const bool active = state.isActive();
    m_systemAudioItem->setVisible(!active);
    m_inputDeviceItem->setVisible(!active);
    m_stopItem->setVisible(active);
    if (active) {
        // Active but not yet recording means still preparing, and the button then cancels. Its
        // object name changes too, so anything that looks it up by name must expect both.
        // stopOrCancelRecording makes the same distinction.
        const bool recording = state.is<RecordingState::Recording>();
        m_stop->setObjectName(recording ? QStringLiteral("toolbar.stop-recording") : QStringLiteral("toolbar.cancel-preparation"));
        m_stop->setText(recording ? QStringLiteral("Aufnahme stoppen") : QStringLiteral("Vorbereitung abbrechen"));
        m_stop->setIcon(symbolIcon(recording ? QStringLiteral("media-playback-stop") : QStringLiteral("process-stop"), theme::recordRed()));
        // The button's palette is read-only, so a copy is changed and set back; roles other than
        // the text colour stay as they were.
        QPalette tint = m_stop->palette();
        tint.setColor(QPalette::ButtonText, theme::recordRed());
        m_stop->setPalette(tint);
        return;
    }

    const bool allowed = RecordingAuthorizationFlow::mayRequest(model);
    const bool authorized = model.recording().isContentAuthorized();
    m_systemAudio->setEnabled(allowed);
    m_systemAudio->setToolTip(authorized ? QStringLiteral("Systemaudio aufnehmen (Strg+Alt+R)")
                                         : QStringLiteral("Einmal bestätigen und anschließend Systemaudio aufnehmen"));

    // The input button has three forms, tested in this order: disabled without a device, a plain
    // button that asks for authorization, and a menu of devices. Each form sets menu, text,
    // tooltip and accessible name anew, as any of the others may have come before.
    const bool hasDevices = !model.devices().inputDevices().empty();
    if (!hasDevices) {
        m_inputDevice->setMenu(nullptr);
        m_inputDevice->setText(QStringLiteral("Audioeingang"));
        m_inputDevice->setToolTip(QStringLiteral("Kein Audioeingang verfügbar"));
        m_inputDevice->setAccessibleName(QStringLiteral("Mikrofon-Eingang, kein Audioeingang verfügbar"));
        m_inputDevice->setEnabled(false);
        return;
    }
    m_inputDevice->setEnabled(allowed);
    if (!authorized) {
        // With a menu attached, the instant popup would open it in place of a click. Without one
        // the click reaches the handler from buildToolbar. The menu object itself lives on as the
        // button's child and is attached again later.
        m_inputDevice->setMenu(nullptr);
        m_inputDevice->setText(QStringLiteral("Audioeingang freischalten"));
        m_inputDevice->setToolTip(QStringLiteral("Einmal bestätigen und anschließend den Audioeingang aufnehmen"));
        m_inputDevice->setAccessibleName(
            QStringLiteral("Mikrofon-Eingang, Aufnahmefreigabe erforderlich. Anklicken zum Freischalten"));
        return;
    }
    m_inputDevice->setText(QStringLiteral("Audioeingang"));
    m_inputDevice->setToolTip(QString());
    m_inputDevice->setAccessibleName(QStringLiteral("Mikrofon-Eingang"));
    // Filled before it is attached, so the menu is complete by the time it can open.
    rebuildInputDeviceMenu();
    m_inputDevice->setMenu(m_deviceMenu);
    m_inputDevice->setPopupMode(QToolButton::InstantPopup);
}

void EditorWindowView::rebuildInputDeviceMenu()
{
    // Also deletes the old actions, which the menu owns, and their connections with them.
    m_deviceMenu->clear();
    for (const AudioInputDevice& device : m_model->devices().inputDevices()) {
        // The check mark stands for the default device, not for the one selected last.
        const QString symbol = device.isDefault ? QStringLiteral("checkmark.circle") : QStringLiteral("audio-input-microphone");
        // Qt reads an ampersand in an action's text as a keyboard mnemonic, so a device name
        // cannot go in as it is.
        QAction* item = m_deviceMenu->addAction(symbolIcon(symbol), escapedMnemonic(device.name));
        // Copied because the action can be triggered long after the loop, when the device list may
        // have changed.
        const std::uint32_t id = device.id;
        connect(item, &QAction::triggered, this, [this, id] {
            if (!m_model)
                return;
            // The request names no device, so the selection has to come first.
            m_model->devices().selectInputDevice(id);
            m_model->requestInputDeviceRecording();
        });
    }
}

// Reads the state at the click instead of trusting the button's text, so a preparation that has
// just turned into a recording is stopped, not cancelled. The lambdas capture nothing and get the
// model handed in, so they do not depend on this window.
void EditorWindowView::stopOrCancelRecording()
{
    if (!m_model)
        return;
    if (m_model->recording().recordingState().is<RecordingState::Recording>()) {
        runDetached(m_model, [](EditorViewModel& model) { return model.recording().stopRecording(); });
        return;
    }
    runDetached(m_model, [](EditorViewModel& model) { return model.recording().cancelRecording(); });
}

// The one way in for the toolbar and the welcome page; the flow decides whether to ask first.
void EditorWindowView::requestRecording(PendingRecordingAuthorization kind)
{
    m_authorization->request(kind);
}

// Passes on the flow's own answer, so the window keeps no second copy that could differ.
std::optional<PendingRecordingAuthorization> EditorWindowView::pendingRecordingAuthorization() const
{
    return m_authorization->pending();
}

} // namespace belvane
