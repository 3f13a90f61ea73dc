// Recordings a crash cut short: offered through the recovery prompt after the
// snapshot, restored as a finished recording is adopted, or removed.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/DateTimeText.h"

#include <QDateTime>
#include <QDir>

#include <cmath>

namespace belvane {

namespace {

// Minutes and whole seconds, "4:12"; a take is at most a quarter of an hour.
QString takeLengthText(double seconds)
{
    // Seconds are cut, not rounded, and a negative length counts as zero: 252.9 becomes 252 and
    // reads "4:12", while 65.2 reads "1:05" because the seconds are padded to two digits.
    const auto whole = static_cast<qint64>(std::floor(std::max(0.0, seconds)));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString EditorViewModel::recoveryPromptTitle() const
{
    return m_pendingRecoveredTake ? QStringLiteral("Aufnahme wiederherstellen?") : QStringLiteral("Projekt wiederherstellen?");
}

// Only a take has a message of its own; for a pending project the result is empty.
std::optional<QString> EditorViewModel::recoveryPromptMessage() const
{
    if (!m_pendingRecoveredTake)
        return std::nullopt;
    const QString started = germanDateTimeText(m_pendingRecoveredTake->startedAt.toLocalTime());
    return QStringLiteral("Belvane wurde während einer Aufnahme beendet. Die Aufnahme vom %1 (%2) ist erhalten.")
        .arg(started, takeLengthText(m_pendingRecoveredTake->duration));
}

QString EditorViewModel::recoveryRestoreButtonText()
{
    return QStringLiteral("Wiederherstellen");
}

QString EditorViewModel::recoveryDiscardButtonText()
{
    return QStringLiteral("Verwerfen");
}

// Called when start-up finds no snapshot, and again once a snapshot has been restored or
// discarded, so the two prompts never compete. The exchange empties m_takeToOffer, so a repeated
// call does nothing.
void EditorViewModel::offerRecoveredTake()
{
    if (!m_takeToOffer || m_pendingRecoveredTake)
        return;
    std::optional<RecoveredTake> take = std::exchange(m_takeToOffer, std::nullopt);
    assign(m_pendingRecoveredTake, std::move(take), &EditorViewModel::pendingRecoveredTakeChanged);
    setShowsRecoveryPrompt(true);
}

// keptTemporaryFiles protects a take for as long as it is in this list, so an entry is dropped
// only after its file was removed or just before it is adopted as the document.
void EditorViewModel::forgetRecoveredTake(const QString& fileName)
{
    std::erase_if(m_recoveredTakes, [&](const RecoveredTake& take) { return take.fileName == fileName; });
}

// Passes false for replacesChanges, so unsaved work leads to the dialog in admitRecoveredTake
// instead of being replaced.
QCoro::Task<> EditorViewModel::runTakeRestore(QPointer<EditorViewModel> self, RecoveredTake take, std::stop_token stop)
{
    const Currency current(self);
    if (!current())
        co_return;
    QCoro::Task<> restoring = self->restoreRecoveredTake(std::move(take), false, std::move(stop));
    co_await std::move(restoring);
}

// True means the restore may go on at once. With unsaved changes the take is parked in
// m_pendingProjectAction and the dialog decides; replacesChanges skips that question but not the
// availability check.
bool EditorViewModel::admitRecoveredTake(const RecoveredTake& take, bool replacesChanges)
{
    // A refused take stays in Recordings and is offered at the next start.
    if (const auto blocker = availability(ProjectOperation::importFile).blocker()) {
        presentRefusal(*blocker);
        return false;
    }
    if (m_dirtyState.isDirty() && !replacesChanges) {
        assignAlways(m_pendingProjectAction, PendingProjectAction{PendingProjectAction::RestoreTake{take}},
                     &EditorViewModel::pendingProjectActionChanged);
        setShowsPendingProjectDialog(true);
        return false;
    }
    return true;
}

QCoro::Task<> EditorViewModel::restoreRecoveredTake(RecoveredTake take, bool replacesChanges, std::stop_token stop)
{
    // Checked before beginImport, so a refused take leaves no import open.
    if (!admitRecoveredTake(take, replacesChanges))
        co_return;
    const Currency alive(this);
    // Own references keep both services alive across the waits, even when the view model goes away
    // meanwhile.
    const std::shared_ptr<ProjectRecovering> recovery = m_recovery;
    const std::shared_ptr<AudioImporting> importer = m_importer;
    const std::optional<ProjectRevisionToken> token = currentRevisionToken();
    const QUrl url = QUrl::fromLocalFile(QDir(m_recordingsDirectory.toLocalFile()).filePath(take.fileName));
    const QUuid id = beginImport();

    std::optional<AudioDocument> imported;
    std::exception_ptr failure;
    try {
        // Read first: a take that fails here is left as it was and offered again.
        QCoro::Task<AudioDocument> inspecting = importer->inspect(url, stop);
        imported = co_await std::move(inspecting);
        throwIfCancelled(stop);
        QCoro::Task<> finishing = recovery->finishRecoveredTake(take.fileName);
        co_await std::move(finishing);
        throwIfCancelled(stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive())
        co_return;
    // A cancelled restore, or one whose import id is no longer the active one, ends without a
    // message. The take also stays in m_recoveredTakes, so the clean-up keeps its file.
    if (failure) {
        // A failed take stays in Recordings as well.
        if (!isCancellation(failure) && m_activeImportID == id)
            presentError(failure, QStringLiteral("Aufnahme konnte nicht wiederhergestellt werden"));
        finishImport(id);
        co_return;
    }
    // When this yields false for a living view model, it has already finished the import, so the
    // caller just returns.
    QCoro::Task<bool> stopping = stopPreviewBeforeRestore(id, token, stop);
    const bool stillCurrent = co_await std::move(stopping);
    if (!alive() || !stillCurrent)
        co_return;
    // The document a stopped recording of that start would have become.
    AudioDocument document(imported->id(), imported->url(), take.displayName, imported->duration(), imported->sampleRate(),
                           imported->channelCount(), true, imported->createdAt());
    forgetRecoveredTake(take.fileName);
    adoptRecording(std::move(document));
    finishImport(id);
}

// The service is passed in by value, so the removal runs even if the view model is gone; only the
// report and the list update need it.
QCoro::Task<> EditorViewModel::runTakeDiscard(QPointer<EditorViewModel> self, std::shared_ptr<ProjectRecovering> recovery,
                                              RecoveredTake take)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<> removing = recovery->removeRecoveredTake(take.fileName);
        co_await std::move(removing);
    } catch (...) {
        failure = std::current_exception();
    }
    const Currency current(self);
    if (!current())
        co_return;
    // The entry stays in the list after a failure, because the file may still be there and must be
    // kept from the clean-up.
    if (failure) {
        self->presentError(failure, QStringLiteral("Aufnahme konnte nicht verworfen werden"));
        co_return;
    }
    self->forgetRecoveredTake(take.fileName);
}

} // namespace belvane
