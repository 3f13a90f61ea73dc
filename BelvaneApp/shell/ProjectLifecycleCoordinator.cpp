/*
 * Runs the review that stands between a close or quit request and the end of the program.
 * quitReply() and begin() start it as a detached coroutine, resolve() asks and carries out the
 * answer, and finish() turns the resulting bool into a quit, a window close or nothing. The
 * coroutines are static and hold guarded pointers, because the coordinator, the view model or the
 * window can go away during a wait; they test these again before further use. The flags carry the
 * state between requests: one review runs at a time, and the bypass flags let the released close
 * or quit through.
 */
#include "BelvaneApp/shell/ProjectLifecycleCoordinator.h"

#include "BelvaneApp/presentation/ModalDialog.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/dialogs/EditorQuestions.h"
#include "BelvaneApp/dialogs/QuestionDialog.h"
#include "BelvaneCore/concurrency/Spawn.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace belvane {

namespace {

// exportThenEnd() takes the empty answer as a refusal, so with this default a review that needs a
// new export file ends without closing or quitting.
QCoro::Task<std::optional<QUrl>> noDestination(ExportFileType, QString)
{
    co_return std::nullopt;
}

} // namespace

// The two dialog providers are replaced when empty, so they can be called unchecked. The quit
// handler may stay empty; quit() tests it.
ProjectLifecycleCoordinator::ProjectLifecycleCoordinator(Providers providers, QObject* parent)
    : QObject(parent)
    , m_decisionProvider(providers.decision ? std::move(providers.decision) : DecisionProvider(&presentDecision))
    , m_destinationProvider(providers.destination ? std::move(providers.destination) : DestinationProvider(&noDestination))
    , m_quit(std::move(providers.quit))
{
}

bool ProjectLifecycleCoordinator::quitReply()
{
    // The bypass comes first, so once quitting is allowed a further request passes without asking
    // the view model.
    if (m_quitBypass || !m_model || !m_model->needsQuitReview())
        return true;
    // Set before begin(), which reads it to pick the destination. If a review for a window close
    // is already running, begin() returns at once, but the flag remains and makes finish() quit
    // when that review succeeds.
    m_quitPending = true;
    begin(m_model, presentingWindow());
    return false;
}

QWidget* ProjectLifecycleCoordinator::presentingWindow()
{
    QWidget* active = QApplication::activeWindow();
    // A dialog is never the window the question belongs to: its owner is.
    while (active && qobject_cast<QDialog*>(active) && active->parentWidget())
        active = active->parentWidget()->window();
    if (active && !qobject_cast<QDialog*>(active))
        return active;
    // Reached when no window is active or the active one is a dialog without a parent. The first
    // visible window that is not a dialog is taken; without one the question gets a null window.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && window->isWindow() && !qobject_cast<QDialog*>(window))
            return window;
    }
    return nullptr;
}

void ProjectLifecycleCoordinator::begin(EditorViewModel* model, QWidget* window)
{
    if (m_reviewRunning || !model)
        return;
    m_reviewRunning = true;
    // Fixed for the whole review: a quit request arriving later changes what finish() does, but
    // not how the project is ended.
    const ProjectLifecycleDestination destination = m_quitPending ? ProjectLifecycleDestination::terminateApplication
                                                                         : ProjectLifecycleDestination::closeWindow;
    // Never inside the close event or the quit request that asked: their
    // answer must be given before the review can end.
    spawn([self = QPointer<ProjectLifecycleCoordinator>(this), reviewed = QPointer<EditorViewModel>(model), destination,
           shown = QPointer<QWidget>(window)](std::stop_token) { return runReview(self, reviewed, destination, shown); });
}

bool ProjectLifecycleCoordinator::takeWindowCloseBypass()
{
    // Reading clears the flag, so a second close of the same window is reviewed again.
    return std::exchange(m_windowCloseBypass, false);
}

QCoro::Task<> ProjectLifecycleCoordinator::runReview(QPointer<ProjectLifecycleCoordinator> self,
                                                     QPointer<EditorViewModel> model,
                                                     ProjectLifecycleDestination destination, QPointer<QWidget> window)
{
    QCoro::Task<bool> resolving = resolve(self, model, destination, window);
    const bool proceed = co_await std::move(resolving);
    // finish() runs for refusals too, since it is what clears the running flag; without it no
    // later review could start.
    if (self)
        self->finish(proceed);
}

QCoro::Task<bool> ProjectLifecycleCoordinator::resolve(QPointer<ProjectLifecycleCoordinator> self,
                                                       QPointer<EditorViewModel> model,
                                                       ProjectLifecycleDestination destination, QPointer<QWidget> window)
{
    if (!self || !model)
        co_return false;
    model->clearPendingProjectAction();
    // Without unsaved work there is no question, and the project is ended straight away.
    if (!model->hasUnsavedWork()) {
        QCoro::Task<bool> ending = endProject(model, destination);
        co_return co_await std::move(ending);
    }
    // A copy, so that the callable stays alive through the wait even if the coordinator is
    // destroyed meanwhile.
    const DecisionProvider decide = self->m_decisionProvider;
    QCoro::Task<ProjectLifecycleDecision> asking = decide(window);
    const ProjectLifecycleDecision decision = co_await std::move(asking);
    if (!self || !model || decision == ProjectLifecycleDecision::cancel)
        co_return false;
    // Discarding closes the project for both destinations. It does not go through endProject(),
    // which on quit would leave the project in place.
    if (decision == ProjectLifecycleDecision::discard) {
        QCoro::Task<bool> closing = model->closeProjectForLifecycle();
        co_return co_await std::move(closing);
    }
    QCoro::Task<bool> exporting = exportThenEnd(self, model, destination);
    co_return co_await std::move(exporting);
}

QCoro::Task<bool> ProjectLifecycleCoordinator::exportThenEnd(QPointer<ProjectLifecycleCoordinator> self,
                                                             QPointer<EditorViewModel> model,
                                                             ProjectLifecycleDestination destination)
{
    // Three cases: a running export is awaited instead of starting a second one; a project whose
    // last export is current, with no changes and no recording work, needs no new file; anything
    // else is prepared, given a destination and written. Each failed step returns false and leaves
    // the project open.
    if (model->exports().isExporting()) {
        QCoro::Task<bool> waiting = model->exports().awaitRunningExport();
        const bool current = co_await std::move(waiting);
        if (!self || !model || !current)
            co_return false;
    } else if (!(model->project().isLastExportCurrent() && !model->project().dirtyState().isDirty() && !model->recording().hasActiveRecordingWork())) {
        QCoro::Task<bool> preparing = model->prepareLifecycleExport();
        const bool prepared = co_await std::move(preparing);
        if (!self || !model || !prepared)
            co_return false;
        const DestinationProvider choose = self->m_destinationProvider;
        // The name is asked for only after the preparation has succeeded and the model is known to
        // be still there.
        QCoro::Task<std::optional<QUrl>> choosing = choose(ExportFileType::ringtone, model->exports().suggestedExportName());
        const std::optional<QUrl> destinationUrl = co_await std::move(choosing);
        if (!self || !model || !destinationUrl)
            co_return false;
        QCoro::Task<bool> writing = model->exports().exportForLifecycle(*destinationUrl, ExportFileType::ringtone);
        const bool written = co_await std::move(writing);
        if (!self || !model || !written)
            co_return false;
    }
    QCoro::Task<bool> ending = endProject(model, destination);
    co_return co_await std::move(ending);
}

// What follows a review that allows it: on quit the running work ends and the
// project stays for the recovery snapshot; on close the project is closed.
QCoro::Task<bool> ProjectLifecycleCoordinator::endProject(QPointer<EditorViewModel> model,
                                                          ProjectLifecycleDestination destination)
{
    if (!model)
        co_return false;
    if (destination == ProjectLifecycleDestination::terminateApplication) {
        // This work reports no result, so a quit goes ahead once it has ended. Closing, below, can
        // still fail and then keeps the window open.
        QCoro::Task<> ending = model->endWorkForQuit();
        co_await std::move(ending);
        co_return true;
    }
    QCoro::Task<bool> closing = model->closeProjectForLifecycle();
    co_return co_await std::move(closing);
}

void ProjectLifecycleCoordinator::finish(bool proceed)
{
    // The three fields are reset before anything is acted on, because closing the window or
    // quitting below can lead back into this object.
    m_reviewRunning = false;
    const bool quitting = std::exchange(m_quitPending, false);
    const QPointer<QWidget> window = std::exchange(m_pendingWindow, nullptr);
    if (quitting) {
        // A refused quit leaves the bypass off, so the next request is reviewed anew. The pending
        // window is dropped in both cases, as quitting closes it anyway.
        m_quitBypass = proceed;
        if (proceed)
            quit();
        return;
    }
    if (!proceed || !window)
        return;
    // close() delivers the close event before it returns, so the flag must be up beforehand. If
    // the window still refuses, close() returns false and the program goes on.
    m_windowCloseBypass = true;
    // The project is closed: the program ends with its window.
    if (window->close())
        quit();
}

void ProjectLifecycleCoordinator::quit()
{
    // Qt closes every window before it quits; none may start a review then.
    m_quitBypass = true;
    if (m_quit) {
        m_quit();
        return;
    }
    QCoreApplication::quit();
}

QCoro::Task<ProjectLifecycleDecision> ProjectLifecycleCoordinator::presentDecision(QWidget* window)
{
    QuestionDialog* dialog = makeUnsavedChangesQuestion(window);
    const QPointer<QuestionDialog> guard(dialog);
    // The wait is set up before the dialog is shown, so that its end cannot be missed.
    QCoro::Task<DialogOutcome> finishing = dialogFinished(dialog);
    showModal(dialog);
    co_await std::move(finishing);
    if (!guard)
        co_return ProjectLifecycleDecision::cancel;
    // Read before the deletion is scheduled. An empty optional equals neither value below, so a
    // dialog closed without a choice falls through to cancel.
    const std::optional<int> chosen = guard->chosen();
    guard->deleteLater();
    if (chosen == static_cast<int>(UnsavedChangesChoice::exportProject))
        co_return ProjectLifecycleDecision::exportProject;
    if (chosen == static_cast<int>(UnsavedChangesChoice::discard))
        co_return ProjectLifecycleDecision::discard;
    co_return ProjectLifecycleDecision::cancel;
}

} // namespace belvane
