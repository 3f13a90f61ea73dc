// The recovery snapshot: the debounced autosave of the project.
#include "BelvaneApp/EditorViewModel.h"

#include <QDateTime>

#include <chrono>

namespace belvane {

namespace {

// Quiet time before a scheduled snapshot is written. Each new schedule cancels the pending one, so
// edits at 0, 200 and 400 ms lead to one save at about 850 ms.
constexpr std::chrono::milliseconds recoverySaveDelay(450);

QString recoveryClearFailedTitle()
{
    return QStringLiteral("Wiederherstellung konnte nicht bereinigt werden");
}

QString recoverySaveFailedTitle()
{
    return QStringLiteral("Wiederherstellung konnte nicht gesichert werden");
}

} // namespace

// Gets the view model as a QPointer because it may be destroyed during the sleep, and its own
// share of the scheduler so the sleep does not depend on the view model.
QCoro::Task<> EditorViewModel::runDebouncedRecoverySave(QPointer<EditorViewModel> self, std::shared_ptr<Scheduler> scheduler,
                                                        std::optional<ProjectRevisionToken> token, std::stop_token stop)
{
    co_await scheduler->sleep(recoverySaveDelay, stop);
    if (!self || stop.stop_requested())
        co_return;
    // The token was taken when the save was scheduled. A different one now means the project has
    // moved on and this save is stale.
    if (self->currentRevisionToken() != token)
        co_return;
    co_await self->persistRecoverySnapshot(token, stop);
}

void EditorViewModel::scheduleRecoverySave()
{
    if (m_recoverySaveTask)
        m_recoverySaveTask->cancel();
    // The task leaves its handle in place when it ends; the next schedule
    // replaces it.
    m_recoverySaveTask = spawn([self = QPointer<EditorViewModel>(this), scheduler = m_environment.scheduler,
                                token = currentRevisionToken()](std::stop_token stop) {
        return runDebouncedRecoverySave(self, scheduler, token, std::move(stop));
    });
}

QCoro::Task<bool> EditorViewModel::saveRecoveryNow(std::stop_token stop)
{
    // A debounced save that is still asleep would otherwise write a second time after this one.
    if (m_recoverySaveTask)
        m_recoverySaveTask->cancel();
    m_recoverySaveTask.reset();
    return persistRecoverySnapshot(currentRevisionToken(), std::move(stop));
}

// Clears the stored snapshot when there is nothing to recover, otherwise writes a new one. True
// means the clear or save succeeded; false means a stale revision, a stop request or a failure,
// and failures are presented while the view model exists.
QCoro::Task<bool> EditorViewModel::persistRecoverySnapshot(std::optional<ProjectRevisionToken> expected, std::stop_token stop)
{
    // `this` is only touched while `self` says the view model still exists.
    const QPointer<EditorViewModel> self(this);
    // This copy keeps the service alive across the awaits even if the view model goes away.
    const std::shared_ptr<ProjectRecovering> recovery = m_recovery;

    if (!m_dirtyState.isDirty() || !m_document || !m_selection) {
        try {
            co_await recovery->clear();
        } catch (...) {
            if (self)
                self->presentError(std::current_exception(), recoveryClearFailedTitle());
            co_return false;
        }
        co_return true;
    }
    if (currentRevisionToken() != expected)
        co_return false;

    // The reference points into the view model, so it is used only before the next await.
    const AudioDocument& document = *m_document;
    std::optional<QByteArray> bookmark;
    std::optional<QString> recordingName;
    // The snapshot names its audio in one of two ways: a temporary recording by file name, any
    // other file by bookmark.
    if (document.isTemporaryRecording()) {
        recordingName = document.url().fileName();
    } else {
        try {
            bookmark = makeBookmark(document.url());
        } catch (...) {
            presentError(std::current_exception(), recoverySaveFailedTitle());
            co_return false;
        }
    }
    ProjectSnapshot snapshot(ProjectSnapshot::currentSchemaVersion, bookmark, recordingName, document.displayName(),
                             document.duration(), *m_selection, m_exportConfiguration, m_loopEnabled, std::nullopt,
                             QDateTime::currentDateTimeUtc());
    // The last point where a stop request counts, since the save call gets no stop token.
    if (stop.stop_requested())
        co_return false;
    try {
        co_await recovery->save(std::move(snapshot));
    } catch (...) {
        if (self)
            self->presentError(std::current_exception(), recoverySaveFailedTitle());
        co_return false;
    }
    co_return true;
}

QByteArray EditorViewModel::makeBookmark(const QUrl& url) const
{
    return m_environment.makeBookmark(url);
}

} // namespace belvane
