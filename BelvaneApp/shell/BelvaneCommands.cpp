/*
 * Builds the menu bar and keeps its items in step with the view model. Triggering an item calls
 * into the view model or one of the two callbacks; the view model's change signals come back
 * through connectModel() into refresh(), which recomputes the state of the model-driven items at
 * once instead of patching single ones. Undo and redo stand apart, since their stack drives them.
 * An event filter on the application decides for Space whether the focused control or the playback
 * shortcut gets the key. The items must exist before refresh() runs with a view model, because it
 * uses their pointers unchecked.
 */
#include "BelvaneApp/shell/BelvaneCommands.h"

#include "BelvaneApp/presentation/DetachedOperation.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/waveform/WaveformDetailArea.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QUndoStack>

#include <algorithm>

namespace belvane {

// The build calls fix the order of the menus in the bar. With a null model the constructor stops
// after the file menu, so `undoStack` is not touched, no signal is connected and no event filter
// is installed. With a model, `undoStack` must be valid, since the edit menu dereferences it.
BelvaneCommands::BelvaneCommands(QMainWindow* window, EditorViewModel* model, QUndoStack* undoStack,
                                 std::function<void()> openFile, std::function<void()> quit)
    : QObject(window)
    , m_model(model)
    , m_openFile(std::move(openFile))
    , m_quit(std::move(quit))
{
    buildFileMenu(window, model != nullptr);
    if (!model)
        return;
    buildEditMenu(window, undoStack);
    buildRecordingMenu(window);
    buildPlaybackMenu(window);
    buildExportMenu(window);
    connectModel();
    // Nothing has been announced yet, so this first call gives the items their starting state;
    // until then they are all enabled and visible, the stop and cancel items included.
    refresh();
    // The focused control hears of Space before the shortcut; only the
    // application sees that question for every control of the window.
    QCoreApplication::instance()->installEventFilter(this);
}

bool BelvaneCommands::usesSpace(const QWidget* widget)
{
    // qobject_cast also matches subclasses, so check boxes count as buttons. It yields null for a
    // null widget, which therefore ends up as false.
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (!qobject_cast<const QAbstractSlider*>(widget))
        return false;
    // The waveform's own scroll bar leaves Space to the playback.
    for (const QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
        if (qobject_cast<const WaveformDetailArea*>(above))
            return false;
    }
    return true;
}

bool BelvaneCommands::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends ShortcutOverride to the focused widget before it looks for a matching shortcut.
    // Other events pass here at the cost of one comparison, which matters because the filter sees
    // the events of the whole application.
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is masked out, so it does not count as a modifier. Shift+Space or Ctrl+Space
    // still has a modifier left and is ignored here.
    if (key->key() != Qt::Key_Space || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Objects that are not widgets give null. The window comparison below keeps controls in
    // dialogs and other windows out, since only this window carries the shortcut.
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Accepting the override hands the key to the control instead of the shortcut.
    if (widget && widget->window() == parent() && usesSpace(widget))
        event->accept();
    // False even after accepting: the event still goes on to its receiver, and the accepted flag
    // alone keeps the shortcut from firing.
    return false;
}

// The menu owns the action; the pointer returned here is only kept for later updates. `action`
// must not be empty, because the handler calls it without a check, so optional callbacks are
// tested inside the lambdas passed in.
QAction* BelvaneCommands::addAction(QMenu* menu, const QString& text, const QKeySequence& key, std::function<void()> action)
{
    QAction* item = menu->addAction(text);
    item->setShortcut(key);
    // With `this` as context the connection ends with this object, so the captured pointers in the
    // handlers are not used after it.
    connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return item;
}

void BelvaneCommands::buildFileMenu(QMainWindow* window, bool withOpen)
{
    QMenu* menu = window->menuBar()->addMenu(QStringLiteral("Datei"));
    // Without a view model m_open stays null, which action() allows for and refresh() avoids by
    // returning early.
    if (withOpen) {
        m_open = addAction(menu, QStringLiteral("Audiodatei öffnen …"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
            if (m_openFile)
                m_openFile();
        });
        menu->addSeparator();
    }
    m_quitAction = addAction(menu, QStringLiteral("Beenden"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] {
        if (m_quit)
            m_quit();
    });
    // On platforms with an application menu, such as macOS, the role tells Qt to move the item
    // there.
    m_quitAction->setMenuRole(QAction::QuitRole);
}

void BelvaneCommands::buildEditMenu(QMainWindow* window, QUndoStack* undoStack)
{
    QMenu* menu = window->menuBar()->addMenu(QStringLiteral("Bearbeiten"));
    // The stack enables and disables these two actions itself and appends the text of the command
    // concerned to the given prefix. That is why refresh() does not handle them and no member
    // keeps them.
    QAction* undo = undoStack->createUndoAction(menu, QStringLiteral("Rückgängig"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = undoStack->createRedoAction(menu, QStringLiteral("Wiederholen"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    menu->addAction(undo);
    menu->addAction(redo);
}

void BelvaneCommands::buildRecordingMenu(QMainWindow* window)
{
    QMenu* menu = window->menuBar()->addMenu(QStringLiteral("Aufnahme"));
    m_recordSystemAudio = addAction(menu, QStringLiteral("Systemaudio aufnehmen …"),
                                    QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), [this] {
                                        if (m_model)
                                            m_model->requestRecording(AudioSource::systemAudio());
                                    });
    m_recordInput = addAction(menu, QStringLiteral("Audioeingang aufnehmen"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                              [this] {
                                  if (m_model)
                                      m_model->requestInputDeviceRecording();
                              });
    // The separator is kept as a member so that it can be hidden together with the stop item;
    // otherwise a stray line could remain at the end of the menu.
    m_stopSeparator = menu->addSeparator();
    m_stopRecording = addAction(menu, QStringLiteral("Aufnahme stoppen"), QKeySequence(Qt::CTRL | Qt::Key_Period), [this] {
        runDetached(m_model, [](EditorViewModel& model) { return model.recording().stopRecording(); });
    });
}

void BelvaneCommands::buildPlaybackMenu(QMainWindow* window)
{
    QMenu* menu = window->menuBar()->addMenu(QStringLiteral("Wiedergabe"));
    // The starting text only holds until refresh() runs, which switches it between three texts
    // while the shortcut stays the same.
    m_play = addAction(menu, QStringLiteral("Wiedergabe"), QKeySequence(Qt::Key_Space), [this] {
        runDetached(m_model, [](EditorViewModel& model) { return model.preview().togglePreview(); });
    });
    m_loop = addAction(menu, QStringLiteral("Auswahl wiederholen"), QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        // The action flipped its own mark already; the model's value decides.
        if (m_model)
            m_model->setLoopEnabled(!m_model->project().loopEnabled(), true);
        // Needed even when the view model keeps its old value and announces nothing. If the loop
        // is off, the click has already set the mark; should the model stay off, this call takes
        // the mark away again.
        refresh();
    });
    m_loop->setCheckable(true);
    menu->addSeparator();
    m_toStart = addAction(menu, QStringLiteral("Zum Auswahlstart"), QKeySequence(Qt::CTRL | Qt::Key_Left), [this] {
        // The selection is read when the item is triggered, not when the menu is built, and tested
        // again so that an absent one is not dereferenced.
        if (m_model && m_model->project().selection())
            m_model->preview().seek(m_model->project().selection()->start());
    });
    m_toEnd = addAction(menu, QStringLiteral("Zum Auswahlende"), QKeySequence(Qt::CTRL | Qt::Key_Right), [this] {
        if (m_model && m_model->project().selection())
            m_model->preview().seek(m_model->project().selection()->end());
    });
}

void BelvaneCommands::buildExportMenu(QMainWindow* window)
{
    QMenu* menu = window->menuBar()->addMenu(QStringLiteral("Export"));
    m_export = addAction(menu, QStringLiteral("Als Klingelton sichern …"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
        runDetached(m_model, [](EditorViewModel& model) -> QCoro::Task<> {
            co_await model.exports().chooseDestinationAndExport(ExportFileType::ringtone);
        });
    });
    m_cancelSeparator = menu->addSeparator();
    // Escape is a key that other controls want too. Because refresh() hides this item unless an
    // export runs, the shortcut is inactive the rest of the time.
    m_cancelExport = addAction(menu, QStringLiteral("Export abbrechen"), QKeySequence(Qt::Key_Escape), [this] {
        if (m_model && m_model->exports().isExporting())
            m_model->exports().cancelExport();
    });
}

void BelvaneCommands::connectModel()
{
    // Whatever refresh() reads needs its change signal in this list, or the item depending on it
    // keeps an old state until some other signal arrives. A new condition in refresh() therefore
    // usually needs a new line here. Several signals for one change are harmless, as refresh()
    // sets the same values again.
    EditorViewModel* model = m_model;
    const auto update = [this] { refresh(); };
    connect(&model->preview(), &PreviewModel::isPlayingChanged, this, update);
    connect(&model->preview(), &PreviewModel::isPlaybackPausedChanged, this, update);
    connect(&model->project(), &ProjectModel::documentChanged, this, update);
    connect(&model->project(), &ProjectModel::selectionChanged, this, update);
    connect(&model->recording(), &RecordingModel::recordingStateChanged, this, update);
    connect(&model->exports(), &ExportModel::isExportingChanged, this, update);
    connect(&model->recording(), &RecordingModel::isContentAuthorizedChanged, this, update);
    connect(&model->devices(), &DevicesModel::inputDevicesChanged, this, update);
    connect(&model->devices(), &DevicesModel::selectedInputDeviceIDChanged, this, update);
    connect(&model->project(), &ProjectModel::loopEnabledChanged, this, update);
    connect(model, &EditorViewModel::canPreviewChanged, this, update);
    connect(model, &EditorViewModel::availabilityChanged, this, update);
}

// Dereferences m_model unchecked, like selectedDeviceIsListed(); refresh() calls both after its
// own null test.
bool BelvaneCommands::recordingAllowed() const
{
    const ProjectOperationAvailability availability = m_model->availability(ProjectOperation::startRecording);
    // Unexported changes do not disable the recording items; any other blocker does.
    return availability.isAvailable() || availability.blocker() == ProjectOperationBlocker::unexportedChanges;
}

bool BelvaneCommands::selectedDeviceIsListed() const
{
    // The selected ID can outlive its device. If the ID is "A" and the list holds only "B", the
    // result is false and the input item is disabled, though a selection still exists. An empty
    // list gives false as well.
    const auto id = m_model->devices().selectedInputDeviceID();
    if (!id)
        return false;
    const InputDeviceList& devices = m_model->devices().inputDevices();
    return std::any_of(devices.begin(), devices.end(), [&](const AudioInputDevice& device) { return device.id == *id; });
}

void BelvaneCommands::refresh()
{
    // The QPointer turns null when the view model is destroyed. The items then keep their last
    // state, and the handlers that use the model directly test it again.
    if (!m_model)
        return;
    const EditorViewModel& model = *m_model;
    m_open->setEnabled(model.availability(ProjectOperation::importFile).isAvailable());

    // Both recording items need the authorization; the input item needs a listed device on top of
    // it.
    const bool mayRecord = recordingAllowed() && model.recording().isContentAuthorized();
    m_recordSystemAudio->setEnabled(mayRecord);
    m_recordInput->setEnabled(mayRecord && selectedDeviceIsListed());
    // Hidden actions are inactive in Qt: these two are driven by visibility alone.
    const bool recording = model.recording().recordingState().is<RecordingState::Recording>();
    m_stopSeparator->setVisible(recording);
    m_stopRecording->setVisible(recording);

    // Playing is tested first, so "Fortsetzen" appears only when playback is paused and not also
    // reported as playing.
    m_play->setText(model.preview().isPlaying() ? QStringLiteral("Pause")
                    : model.preview().isPlaybackPaused() ? QStringLiteral("Fortsetzen")
                                               : QStringLiteral("Wiedergabe"));
    m_play->setEnabled(model.canPreview());
    m_loop->setEnabled(model.project().document().has_value());
    {
        // Changing the mark here only mirrors the model, so the action's signals are held back
        // until the end of this block.
        const QSignalBlocker blocker(m_loop);
        m_loop->setChecked(model.project().loopEnabled());
    }
    // Both jump items need a selection to jump within, and they stay disabled during a recording
    // even if there is one.
    const bool canJump = model.project().selection().has_value() && !recording;
    m_toStart->setEnabled(canJump);
    m_toEnd->setEnabled(canJump);

    m_export->setEnabled(model.availability(ProjectOperation::exportAudio).isAvailable());
    m_cancelSeparator->setVisible(model.exports().isExporting());
    m_cancelExport->setVisible(model.exports().isExporting());
}

// Compares with the text currently shown. While playback runs the play item is found as "Pause",
// not as "Wiedergabe". The separators, undo and redo are not searched.
QAction* BelvaneCommands::action(const QString& text) const
{
    for (QAction* item : {m_open, m_quitAction, m_recordSystemAudio, m_recordInput, m_stopRecording, m_play, m_loop,
                          m_toStart, m_toEnd, m_export, m_cancelExport}) {
        // The null test matters when there is no view model: then only the quit item was made.
        if (item && item->text() == text)
            return item;
    }
    return nullptr;
}

} // namespace belvane
