/*
 * Keeps a recovery copy of the open project in a store and, at start-up, offers the user what an
 * earlier run left there. Saves come in through a debounced schedule or an immediate call, and
 * both end in persistRecoverySnapshot, which writes the current state or clears the store when
 * there is nothing to recover. Loading runs in a fixed order: snapshot, cut-short takes, clean-up,
 * prompt, so that the files still wanted are known before others are removed. The coroutines can
 * outlast the model, which is why Currency checks follow their waits.
 */
#include "BelvaneApp/viewmodel/RecoveryModel.h"

#include "BelvaneApp/viewmodel/EditorContext.h"
#include "BelvaneApp/viewmodel/FileBookmark.h"
#include "BelvaneApp/viewmodel/GuardedStep.h"
#include "BelvaneApp/viewmodel/ProjectModel.h"
#include "BelvaneApp/viewmodel/RecordingModel.h"
#include "BelvaneApp/viewmodel/RecoveryError.h"
#include "BelvaneAudio/storage/SafePath.h"
#include "BelvaneCore/domain/DateTimeText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cmath>

namespace belvane {

namespace {

// Counted from the latest schedule, since each new one cancels the one before: edits at 0, 200 and
// 400 ms lead to one save at about 850 ms.
constexpr std::chrono::milliseconds recoverySaveDelay(450);

QString recoveryClearFailedTitle()
{
    return QStringLiteral("Wiederherstellung konnte nicht bereinigt werden");
}

QString recoverySaveFailedTitle()
{
    return QStringLiteral("Wiederherstellung konnte nicht gesichert werden");
}

QString recoveryUnavailableTitle()
{
    return QStringLiteral("Wiederherstellung nicht möglich");
}

// Refuses whatever could lead out of the directory the name is joined to: "take.wav" passes, while
// "", ".." and "a/take.wav" do not. The last comparison catches names that QFileInfo itself would
// still split into a path and a file.
bool isBareFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0)) && QFileInfo(name).fileName() == name;
}

// Minutes and whole seconds, "4:12"; a take is at most a quarter of an hour.
QString takeLengthText(double seconds)
{
    // Rounds down, so 252.9 gives 252 and reads "4:12", and 65 reads "1:05" through the two-digit
    // padding. Negative values and NaN both come out of std::max as 0.
    const auto whole = static_cast<qint64>(std::floor(std::max(0.0, seconds)));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

RecoveryModel::RecoveryModel(ProjectModel& project, EditorContext& context, const RecordingModel& recording,
                             std::shared_ptr<ProjectRecovering> store, std::shared_ptr<Scheduler> scheduler,
                             std::function<QByteArray(const QUrl&)> makeBookmark, QUrl recordingsDirectory, QObject* parent)
    : ModelPart(parent)
    , m_project(project)
    , m_context(context)
    , m_recording(recording)
    , m_store(std::move(store))
    , m_scheduler(std::move(scheduler))
    , m_makeBookmark(std::move(makeBookmark))
    , m_recordingsDirectory(std::move(recordingsDirectory))
{
}

RecoveryModel::~RecoveryModel()
{
    // A task still asleep is told to stop here; if it resumes later, its QPointer is null and it
    // ends without touching the model.
    if (m_recoverySaveTask)
        m_recoverySaveTask->cancel();
}

QCoro::Task<> RecoveryModel::runDebouncedRecoverySave(QPointer<RecoveryModel> self, std::shared_ptr<Scheduler> scheduler,
                                                      std::optional<ProjectRevisionToken> token, std::stop_token stop)
{
    // The function is static and holds its arguments by value, so the scheduler and the guarded
    // pointer stay valid through the sleep even when the model is destroyed.
    const Currency current(self, stop);
    co_await scheduler->sleep(recoverySaveDelay, stop);
    // The order matters: current() must confirm that the model exists before self is dereferenced.
    // A changed token means the project moved on during the wait, so this save is dropped.
    if (!current() || self->m_project.currentRevisionToken() != token)
        co_return;
    co_await self->persistRecoverySnapshot(token, stop);
}

void RecoveryModel::scheduleRecoverySave()
{
    if (m_recoverySaveTask)
        m_recoverySaveTask->cancel();
    // The task leaves its handle in place when it ends; the next schedule
    // replaces it.
    m_recoverySaveTask = spawn([self = QPointer<RecoveryModel>(this), scheduler = m_scheduler,
                                token = m_project.currentRevisionToken()](std::stop_token stop) {
        // The arguments are copied into the coroutine's own frame, so it does not depend on the
        // lambda's captures after its first suspension.
        return runDebouncedRecoverySave(self, scheduler, token, std::move(stop));
    });
}

void RecoveryModel::cancelRecoverySave()
{
    if (m_recoverySaveTask)
        m_recoverySaveTask->cancel();
    // Dropping the handle makes isRecoverySaveWaiting false at once, even if the cancelled task
    // has yet to run to its end.
    m_recoverySaveTask.reset();
}

bool RecoveryModel::isRecoverySaveWaiting() const
{
    // A finished task keeps its handle, so the handle alone proves nothing. The answer is also
    // true while the snapshot is being written, because the same task covers the sleep and the
    // save.
    return m_recoverySaveTask && !m_recoverySaveTask->isFinished();
}

QCoro::Task<bool> RecoveryModel::saveRecoveryNow(std::stop_token stop)
{
    // The waiting save would only repeat this one. The token is read afresh, so the save applies
    // to the revision present at this call.
    cancelRecoverySave();
    return persistRecoverySnapshot(m_project.currentRevisionToken(), std::move(stop));
}

QCoro::Task<bool> RecoveryModel::persistRecoverySnapshot(std::optional<ProjectRevisionToken> expected, std::stop_token stop)
{
    // `this` is only touched after a wait while `current` says the part still exists.
    const Currency current(this);
    // The local copy keeps the store alive across the waits, even when the model that owns m_store
    // is gone.
    const std::shared_ptr<ProjectRecovering> store = m_store;
    const ProjectModel& project = m_project;

    // A project without unsaved changes, document or selection has nothing to recover, so an older
    // snapshot must not stay behind. This comes before the token comparison and therefore clears
    // whatever revision was expected; success counts as saved.
    if (!project.dirtyState().isDirty() || !project.document() || !project.selection()) {
        try {
            co_await store->clear();
        } catch (...) {
            if (current())
                m_context.presentError(std::current_exception(), recoveryClearFailedTitle());
            co_return false;
        }
        co_return true;
    }
    if (project.currentRevisionToken() != expected)
        co_return false;

    const AudioDocument& document = *project.document();
    // Just one of the two is filled: the bare file name for a temporary recording, a bookmark for
    // the user's own file. resolveSnapshotSource later picks its way back by which one is present.
    std::optional<QByteArray> bookmark;
    std::optional<QString> recordingName;
    if (document.isTemporaryRecording()) {
        recordingName = document.url().fileName();
    } else {
        try {
            bookmark = m_makeBookmark(document.url());
        } catch (...) {
            // No current() check is needed here, as this path has not waited yet and the model
            // still exists.
            m_context.presentError(std::current_exception(), recoverySaveFailedTitle());
            co_return false;
        }
    }
    // The whole state is gathered before the wait, so edits made while the store writes cannot mix
    // into this snapshot.
    ProjectSnapshot snapshot(ProjectSnapshot::currentSchemaVersion, bookmark, recordingName, document.displayName(),
                             document.duration(), *project.selection(), project.exportConfiguration(),
                             project.loopEnabled(), std::nullopt, QDateTime::currentDateTimeUtc());
    // The last point at which a stop prevents the write; save receives no token.
    if (stop.stop_requested())
        co_return false;
    try {
        co_await store->save(std::move(snapshot));
    } catch (...) {
        if (current())
            m_context.presentError(std::current_exception(), recoverySaveFailedTitle());
        co_return false;
    }
    co_return true;
}

QSet<QString> RecoveryModel::keptTemporaryFiles() const
{
    // The clean-up must never take the recording that is open or being made.
    QSet<QString> kept;
    const std::optional<AudioDocument>& document = m_project.document();
    if (document && document->isTemporaryRecording())
        kept.insert(document->url().fileName());
    // A capture that has no file name yet adds nothing to the set.
    const std::shared_ptr<AudioCaptureSession>& capture = m_recording.activeCapture();
    if (capture && !capture->recordingFileName().isEmpty())
        kept.insert(capture->recordingFileName());
    // Takes not yet decided wait for a later start.
    for (const RecoveredTake& take : m_recoveredTakes)
        kept.insert(take.fileName);
    return kept;
}

QCoro::Task<> RecoveryModel::loadPendingRecovery(std::stop_token stop)
{
    // Two checks with different reach: alive ignores a stop, so a failure is still reported after
    // one, while current also ends the flow when the stop fires.
    const Currency alive(this);
    const Currency current(this, stop);
    const std::shared_ptr<ProjectRecovering> store = m_store;
    std::optional<ProjectSnapshot> snapshot;
    try {
        QCoro::Task<std::optional<ProjectSnapshot>> loading = store->load();
        snapshot = co_await std::move(loading);
    } catch (...) {
        // Nothing is cleaned up: the files may belong to the snapshot that failed to load.
        if (alive())
            m_context.presentError(std::current_exception(), recoveryUnavailableTitle());
        co_return;
    }
    if (!current())
        co_return;
    // Collected after the load, so a document opened or a recording begun during that wait is
    // included. The snapshot's own recording joins the set because no member refers to it yet.
    QSet<QString> keeping = keptTemporaryFiles();
    if (snapshot && snapshot->temporaryRecordingRelativePath)
        keeping.insert(*snapshot->temporaryRecordingRelativePath);
    // Recordings a crash cut short are looked for before anything is removed;
    // when that fails, nothing is.
    bool mayClean = true;
    try {
        QCoro::Task<std::vector<RecoveredTake>> finding = store->findRecoveredTakes(keeping, stop);
        m_recoveredTakes = co_await std::move(finding);
    } catch (...) {
        mayClean = false;
        if (alive())
            m_context.presentError(std::current_exception(), recoveryUnavailableTitle());
    }
    if (!current())
        co_return;
    // The set was built before the search, so without this the clean-up would be free to remove
    // the takes just found.
    for (const RecoveredTake& take : m_recoveredTakes)
        keeping.insert(take.fileName);
    if (!m_recoveredTakes.empty())
        m_takeToOffer = m_recoveredTakes.front();
    if (mayClean) {
        try {
            QCoro::Task<> cleaning = store->cleanOrphanedTemporaryFiles(std::move(keeping), stop);
            co_await std::move(cleaning);
        } catch (...) {
            // An entry the clean-up refused stays untouched; the work it did
            // not reach is no reason to withhold the recovery, whose restore
            // checks its own file.
            if (alive())
                m_context.presentError(std::current_exception(), recoveryUnavailableTitle());
        }
    }
    if (!current())
        co_return;
    // With no snapshot the take can be offered straight away. Otherwise it stays in m_takeToOffer
    // until the snapshot is decided and offerRecoveredTake is called.
    if (!snapshot) {
        offerRecoveredTake();
        co_return;
    }
    // Set before the prompt is shown, so that whoever reacts to the prompt finds the snapshot in
    // place.
    setPendingRecovery(std::move(snapshot));
    setShowsRecoveryPrompt(true);
}

void RecoveryModel::setShowsRecoveryPrompt(bool shows)
{
    assign(m_showsRecoveryPrompt, shows, &RecoveryModel::showsRecoveryPromptChanged);
}

void RecoveryModel::setPendingRecovery(std::optional<ProjectSnapshot> snapshot)
{
    assign(m_pendingRecovery, std::move(snapshot), &RecoveryModel::pendingRecoveryChanged);
}

std::optional<ProjectSnapshot> RecoveryModel::takePendingRecovery()
{
    std::optional<ProjectSnapshot> snapshot = m_pendingRecovery;
    setPendingRecovery(std::nullopt);
    return snapshot;
}

std::optional<RecoveredTake> RecoveryModel::takePendingRecoveredTake()
{
    // Only the offer is withdrawn. The take stays in m_recoveredTakes, and its file is spared by
    // clean-ups, until forgetRecoveredTake is called.
    std::optional<RecoveredTake> take = m_pendingRecoveredTake;
    assign(m_pendingRecoveredTake, std::nullopt, &RecoveryModel::pendingRecoveredTakeChanged);
    return take;
}

QUrl RecoveryModel::resolveSnapshotSource(const ProjectSnapshot& snapshot) const
{
    // A snapshot with both names restores the recording.
    if (snapshot.temporaryRecordingRelativePath) {
        const QString& name = *snapshot.temporaryRecordingRelativePath;
        // The name comes from stored data, so it is checked before it is joined: "../take.wav"
        // throws invalidPath. The joined path is then checked against the directory as well.
        if (!isBareFileName(name))
            throw RecoveryError(RecoveryError::Kind::invalidPath);
        const QString directory = m_recordingsDirectory.toLocalFile();
        const QString path = QDir(directory).filePath(name);
        SafePath::assertDescendant(path, directory);
        return QUrl::fromLocalFile(path);
    }
    if (snapshot.sourceBookmark) {
        // The resolver accepts only absolute, clean local paths.
        const FileBookmarkResolution resolved = resolveFileBookmark(*snapshot.sourceBookmark);
        if (resolved.isStale)
            throw RecoveryError(RecoveryError::Kind::staleBookmark);
        return resolved.url;
    }
    throw RecoveryError(RecoveryError::Kind::missingSource);
}

QUrl RecoveryModel::recordingURL(const QString& fileName) const
{
    return QUrl::fromLocalFile(QDir(m_recordingsDirectory.toLocalFile()).filePath(fileName));
}

void RecoveryModel::discardPendingRecovery()
{
    if (std::optional<RecoveredTake> take = takePendingRecoveredTake()) {
        setShowsRecoveryPrompt(false);
        spawn([self = QPointer<RecoveryModel>(this), store = m_store, take = *take](std::stop_token) {
            return runTakeDiscard(self, store, take);
        });
        return;
    }
    setShowsRecoveryPrompt(false);
    // The task gets a copy while m_pendingRecovery stays set, so the snapshot is given up only
    // once the store has done its part.
    spawn([self = QPointer<RecoveryModel>(this), store = m_store, snapshot = m_pendingRecovery](std::stop_token stop) {
        return runDiscardRecovery(self, store, snapshot, std::move(stop));
    });
}

QCoro::Task<> RecoveryModel::runDiscardRecovery(QPointer<RecoveryModel> self, std::shared_ptr<ProjectRecovering> store,
                                                std::optional<ProjectSnapshot> snapshot, std::stop_token stop)
{
    const Currency current(self);
    if (!current())
        co_return;
    std::exception_ptr failure;
    try {
        // The snapshot must go first. The kept files do not include its recording, so the clean-up
        // may remove that file; if clearing fails, the clean-up is skipped and the snapshot keeps
        // its source.
        BELVANE_STEP(current, store->clear());
        QCoro::Task<> cleaning = store->cleanOrphanedTemporaryFiles(self->keptTemporaryFiles(), stop);
        co_await std::move(cleaning);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    // The pending snapshot may have changed during the waits. A failure puts the old one back only
    // if none is pending, and a success clears it only if it is still the same one.
    if (failure) {
        if (!self->m_pendingRecovery)
            self->setPendingRecovery(snapshot);
        self->m_context.presentError(failure, QStringLiteral("Wiederherstellung konnte nicht verworfen werden"));
    } else if (self->m_pendingRecovery == snapshot) {
        self->setPendingRecovery(std::nullopt);
    }
    self->offerRecoveredTake();
}

QString RecoveryModel::recoveryPromptTitle() const
{
    return m_pendingRecoveredTake ? QStringLiteral("Aufnahme wiederherstellen?") : QStringLiteral("Projekt wiederherstellen?");
}

std::optional<QString> RecoveryModel::recoveryPromptMessage() const
{
    if (!m_pendingRecoveredTake)
        return std::nullopt;
    const QString started = germanDateTimeText(m_pendingRecoveredTake->startedAt.toLocalTime());
    return QStringLiteral("Belvane wurde während einer Aufnahme beendet. Die Aufnahme vom %1 (%2) ist erhalten.")
        .arg(started, takeLengthText(m_pendingRecoveredTake->duration));
}

QString RecoveryModel::recoveryRestoreButtonText()
{
    return QStringLiteral("Wiederherstellen");
}

QString RecoveryModel::recoveryDiscardButtonText()
{
    return QStringLiteral("Verwerfen");
}

void RecoveryModel::offerRecoveredTake()
{
    // Calling this with nothing waiting, or while a take is already on offer, changes nothing.
    if (!m_takeToOffer || m_pendingRecoveredTake)
        return;
    // Emptying m_takeToOffer means a load leads to one offer at most; further takes stay in
    // m_recoveredTakes.
    std::optional<RecoveredTake> take = std::exchange(m_takeToOffer, std::nullopt);
    assign(m_pendingRecoveredTake, std::move(take), &RecoveryModel::pendingRecoveredTakeChanged);
    setShowsRecoveryPrompt(true);
}

void RecoveryModel::forgetRecoveredTake(const QString& fileName)
{
    // From here on keptTemporaryFiles no longer lists the file, so call this only once the take is
    // restored or removed. An unknown name changes nothing.
    std::erase_if(m_recoveredTakes, [&](const RecoveredTake& take) { return take.fileName == fileName; });
}

QCoro::Task<> RecoveryModel::runTakeDiscard(QPointer<RecoveryModel> self, std::shared_ptr<ProjectRecovering> store,
                                            RecoveredTake take)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<> removing = store->removeRecoveredTake(take.fileName);
        co_await std::move(removing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Can be made after the wait, because the QPointer passed in has followed the model's lifetime
    // all along.
    const Currency current(self);
    if (!current())
        co_return;
    // After a failure the take is not forgotten, so later clean-ups in this run still spare its
    // file.
    if (failure) {
        self->m_context.presentError(failure, QStringLiteral("Aufnahme konnte nicht verworfen werden"));
        co_return;
    }
    self->forgetRecoveredTake(take.fileName);
}

} // namespace belvane
