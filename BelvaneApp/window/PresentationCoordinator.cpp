/*
 * Signals from the view model and calls from the window set flags, and schedule() turns them into
 * one later presentNext(), which checks them in order of priority and starts at most one dialog.
 * Questions run through await(), runQuestion() and answer(); the open and export panels run as
 * tasks that finish in endTask(). Both routes normally lead back to schedule(), so the next
 * waiting dialog follows. The coroutines hold the coordinator weakly, since they can outlive it.
 */
#include "BelvaneApp/window/PresentationCoordinator.h"

#include "BelvaneApp/presentation/ModalDialog.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/dialogs/EditorQuestions.h"
#include "BelvaneApp/dialogs/QuestionDialog.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTimer>

namespace belvane {

namespace {

// The open dialog's list; "aifc" stays out, although a dropped one is taken.
const QStringList& offeredExtensions()
{
    static const QStringList extensions{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("wav"),
                                        QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("caf")};
    return extensions;
}

QuestionDialog* makeAlert(QWidget* parent, const EditorAlert& alert)
{
    auto* dialog = new QuestionDialog(parent);
    dialog->setObjectName(QStringLiteral("alert"));
    dialog->setHeadline(alert.title);
    dialog->setMessage(alert.message);
    dialog->addChoice(QStringLiteral("OK"), 0, QDialogButtonBox::AcceptRole, true);
    return dialog;
}

// The cast is valid only for drag-enter, drag-move and drop events, whose classes all derive from
// QDropEvent, so the event type must be checked before the call.
bool carriesFiles(const QEvent* event)
{
    const auto* drag = static_cast<const QDropEvent*>(event);
    return drag->mimeData() && drag->mimeData()->hasUrls();
}

} // namespace

PresentationCoordinator::PresentationCoordinator(EditorViewModel* model, QWidget* window, QWidget* dropTarget)
    : QObject(window)
    , m_model(model)
    , m_window(window)
    , m_openFileChooser(&PresentationCoordinator::chooseFileToOpen)
{
    // The toolbar takes files too; the content part is where they usually land.
    for (QWidget* target : {window, dropTarget}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }

    connect(model, &EditorViewModel::alertChanged, this, &PresentationCoordinator::followAlert);
    connect(&model->recovery(), &RecoveryModel::showsRecoveryPromptChanged, this, [this](bool shows) {
        if (!shows)
            closeQuestion(Kind::recovery);
        schedule();
    });
    connect(&model->recovery(), &RecoveryModel::pendingRecoveryChanged, this, &PresentationCoordinator::refreshRecoveryPrompt);
    // After the snapshot the prompt may offer a recording a crash cut short.
    connect(&model->recovery(), &RecoveryModel::pendingRecoveredTakeChanged, this, &PresentationCoordinator::refreshRecoveryPrompt);
    connect(model, &EditorViewModel::showsPendingProjectDialogChanged, this, [this](bool shows) {
        if (!shows)
            closeQuestion(Kind::pendingQuestion);
        schedule();
    });
    connect(&model->exports(), &ExportModel::showsPendingProjectExportPanelChanged, this, [this](bool shows) {
        // Kept apart from the model's flag, so one change to true opens the panel once, even if
        // the model's flag stays true afterwards.
        m_exportPanelWanted = shows;
        schedule();
    });
    // An alert, recovery prompt or pending question set before the connections were made is picked
    // up here.
    schedule();
}

QStringList PresentationCoordinator::importNameFilters()
{
    // Both cases: a desktop's own dialog may match the patterns case-sensitively.
    QStringList patterns;
    // "mp3" gives *.mp3 here and *.MP3 below, so the six extensions make twelve patterns, joined
    // by spaces inside the parentheses where QFileDialog looks for them.
    for (const QString& extension : offeredExtensions())
        patterns << QStringLiteral("*.") + extension;
    for (const QString& extension : offeredExtensions())
        patterns << QStringLiteral("*.") + extension.toUpper();
    return {QStringLiteral("Audiodateien (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

QCoro::Task<PresentationCoordinator::OpenPanelResult> PresentationCoordinator::chooseFileToOpen(QWidget* window)
{
    auto* dialog = new QFileDialog(window);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(importNameFilters());
    // The window owns the dialog and may destroy it during the wait, so afterwards it is reached
    // only through the guard.
    QPointer<QFileDialog> guard(dialog);
    QCoro::Task<DialogOutcome> finishing = dialogFinished(dialog);
    showModal(dialog);
    const DialogOutcome outcome = co_await std::move(finishing);
    OpenPanelResult result;
    if (!guard)
        co_return result;
    if (outcome.result == QDialog::Accepted)
        result.urls = guard->selectedUrls();
    // Deferred, because the wait may resume from inside one of the dialog's own signals.
    guard->deleteLater();
    co_return result;
}

void PresentationCoordinator::requestOpenFile()
{
    // Several requests before the dialog opens merge into one; a request made while it is open
    // leads to another once it closes.
    m_openDialogWanted = true;
    schedule();
}

void PresentationCoordinator::handleImportResult(const OpenPanelResult& result)
{
    if (!m_model)
        return;
    if (result.error) {
        // A cancellation stays silent there.
        m_model->presentError(result.error, QStringLiteral("Dateiauswahl fehlgeschlagen"));
        return;
    }
    if (!result.urls.isEmpty())
        m_model->openFile(result.urls.front());
}

bool PresentationCoordinator::handleDrop(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return false;
    if (m_model)
        m_model->openFile(urls.front());
    return true;
}

bool PresentationCoordinator::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (!carriesFiles(event))
            return false;
        static_cast<QDropEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData() && handleDrop(drop->mimeData()->urls()))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

// The zero timer fires from the event loop, so no dialog opens inside the signal that asked for
// it. With the coordinator as its context, it does not fire after the coordinator is destroyed.
void PresentationCoordinator::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Flags change in bursts; the next one is chosen once they have settled.
    QTimer::singleShot(0, this, &PresentationCoordinator::presentNext);
}

void PresentationCoordinator::presentNext()
{
    m_scheduled = false;
    // While a dialog or task runs nothing new starts; its end schedules this method again, and the
    // flags keep what is waiting.
    if (!m_model || !m_window || isPresenting())
        return;
    // Another dialog (the review's question, a save dialog) goes first.
    if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        // Either signal alone must be enough: a dialog deleted without finishing emits only
        // destroyed. If both fire, the extra turn just reads the flags again.
        connect(other, &QDialog::finished, this, &PresentationCoordinator::schedule, Qt::SingleShotConnection);
        connect(other, &QObject::destroyed, this, &PresentationCoordinator::schedule, Qt::SingleShotConnection);
        return;
    }
    EditorViewModel& model = *m_model;
    if (model.alert()) {
        presentAlert(*model.alert());
        return;
    }
    if (model.recovery().showsRecoveryPrompt()) {
        presentRecoveryPrompt();
        return;
    }
    if (model.showsPendingProjectDialog()) {
        presentPendingQuestion();
        return;
    }
    if (m_exportPanelWanted && model.exports().showsPendingProjectExportPanel()) {
        m_exportPanelWanted = false;
        // Set before the call, since a QCoro task runs at once up to its first suspension; if it
        // finished there, a later assignment would undo endTask() and block the queue.
        m_taskRunning = true;
        QCoro::Task<> exporting = runExportPanel(this, m_model);
        return;
    }
    if (m_openDialogWanted) {
        m_openDialogWanted = false;
        m_taskRunning = true;
        // Dropping the task object at the end of the scope does not cancel the coroutine; it runs
        // on by itself.
        QCoro::Task<> opening = runOpenPanel(this, m_openFileChooser, m_window);
    }
}

void PresentationCoordinator::presentAlert(const EditorAlert& alert)
{
    m_shownAlert = alert.id;
    await(makeAlert(m_window, alert), Kind::alert);
}

namespace {

QString promptMessage(const EditorViewModel& model)
{
    return model.recovery().recoveryPromptMessage().value_or(recoveryMessage(model.recovery().pendingRecovery()));
}

} // namespace

void PresentationCoordinator::presentRecoveryPrompt()
{
    await(makeRecoveryPrompt(m_window, m_model->recovery().recoveryPromptTitle(), promptMessage(*m_model)), Kind::recovery);
}

// Changes the prompt on screen in place. One not yet shown needs nothing, because
// presentRecoveryPrompt() reads the current texts.
void PresentationCoordinator::refreshRecoveryPrompt()
{
    if (!m_model || !m_question || m_questionKind != Kind::recovery)
        return;
    m_question->setHeadline(m_model->recovery().recoveryPromptTitle());
    m_question->setMessage(promptMessage(*m_model));
}

void PresentationCoordinator::presentPendingQuestion()
{
    await(makeUnsavedChangesQuestion(m_window), Kind::pendingQuestion);
}

void PresentationCoordinator::await(QuestionDialog* dialog, Kind kind)
{
    // Recorded before the coroutine starts, as that shows the dialog at once and isPresenting()
    // must already be true.
    m_question = dialog;
    m_questionKind = kind;
    QCoro::Task<> answering = runQuestion(this, dialog, kind);
}

QCoro::Task<> PresentationCoordinator::runQuestion(QPointer<PresentationCoordinator> self, QuestionDialog* dialog, Kind kind)
{
    const QPointer<QuestionDialog> guard(dialog);
    QCoro::Task<DialogOutcome> finishing = dialogFinished(dialog);
    showModal(dialog);
    const DialogOutcome outcome = co_await std::move(finishing);
    std::optional<int> choice;
    if (guard) {
        choice = guard->chosen();
        guard->deleteLater();
    }
    if (self)
        self->answer(kind, choice, outcome.gone);
}

void PresentationCoordinator::answer(Kind kind, std::optional<int> choice, bool gone)
{
    // Cleared before any model operation, so signals it emits find no open question:
    // closeQuestion() does nothing and followAlert() schedules instead of editing a closed dialog.
    m_question = nullptr;
    if (gone || !m_model)
        return;
    EditorViewModel& model = *m_model;
    switch (kind) {
    case Kind::alert:
        // OK and a dismissal both end the alert, unless a newer one replaced it meanwhile.
        if (model.alert() && model.alert()->id == m_shownAlert)
            model.setAlert(std::nullopt);
        m_shownAlert.reset();
        break;
    case Kind::recovery:
        // Without a choice neither operation runs, and if the model still shows the prompt,
        // schedule() below brings it back.
        if (choice == static_cast<int>(RecoveryChoice::restore))
            model.restorePendingRecovery();
        else if (choice == static_cast<int>(RecoveryChoice::discard))
            model.recovery().discardPendingRecovery();
        break;
    case Kind::pendingQuestion:
        answerPendingQuestion(choice);
        break;
    }
    schedule();
}

void PresentationCoordinator::answerPendingQuestion(std::optional<int> choice)
{
    EditorViewModel& model = *m_model;
    // Each button runs its own operation only, so a later task still finds the waiting action.
    if (choice == static_cast<int>(UnsavedChangesChoice::exportProject)) {
        model.exportBeforePendingAction();
        return;
    }
    if (choice == static_cast<int>(UnsavedChangesChoice::discard)) {
        model.discardChangesForPendingAction();
        return;
    }
    if (choice == static_cast<int>(UnsavedChangesChoice::cancel)) {
        model.clearPendingProjectAction();
        return;
    }
    // Dismissed without a button. When the view model hid the question itself there is nothing to answer.
    if (!model.showsPendingProjectDialog())
        return;
    // An export that is due or will continue the pending action still needs that action, so only
    // the question is hidden; otherwise a dismissal counts as cancel.
    if (model.exports().showsPendingProjectExportPanel() || model.exports().continuesPendingActionAfterExport()) {
        model.setShowsPendingProjectDialog(false);
        return;
    }
    model.clearPendingProjectAction();
}

void PresentationCoordinator::followAlert(const std::optional<EditorAlert>& alert)
{
    if (m_question && m_questionKind == Kind::alert) {
        if (!alert) {
            closeQuestion(Kind::alert);
            return;
        }
        // A newer alert takes over the one on screen.
        m_shownAlert = alert->id;
        m_question->setHeadline(alert->title);
        m_question->setMessage(alert->message);
        return;
    }
    // With another question open or a task running, the alert waits in the model until that ends.
    schedule();
}

// Ends the question through its normal path: done() finishes the wait in runQuestion(), which
// deletes the dialog and calls answer(). The kind check keeps a dropped flag from closing a
// different question.
void PresentationCoordinator::closeQuestion(Kind kind)
{
    if (m_question && m_questionKind == kind)
        m_question->done(QDialog::Rejected);
}

void PresentationCoordinator::endTask()
{
    m_taskRunning = false;
    schedule();
}

// The chooser is taken by value, so the function and its captures last through the wait even if
// setOpenFileChooser() replaces the member meanwhile.
QCoro::Task<> PresentationCoordinator::runOpenPanel(QPointer<PresentationCoordinator> self, OpenFileChooser chooser,
                                                    QWidget* window)
{
    QCoro::Task<OpenPanelResult> choosing = chooser(window);
    const OpenPanelResult result = co_await std::move(choosing);
    if (!self)
        co_return;
    // The view model is asked to open the file before fileChosen goes out, and endTask() comes
    // last, so this coordinator starts no other dialog in between.
    self->handleImportResult(result);
    if (!result.error && !result.urls.isEmpty())
        emit self->fileChosen();
    self->endTask();
}

QCoro::Task<> PresentationCoordinator::runExportPanel(QPointer<PresentationCoordinator> self, QPointer<EditorViewModel> model)
{
    if (model) {
        // The returned bool is not used; the queue goes on whether it is true or false.
        QCoro::Task<bool> exporting = model->exports().chooseDestinationForPendingAction(ExportFileType::ringtone);
        co_await std::move(exporting);
    }
    if (self)
        self->endTask();
}

} // namespace belvane
