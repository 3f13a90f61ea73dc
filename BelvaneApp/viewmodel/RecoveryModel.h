#pragma once

#include "BelvaneApp/viewmodel/ModelPart.h"
#include "BelvaneApp/viewmodel/Scheduler.h"
#include "BelvaneApp/viewmodel/TaskCurrency.h"
#include "BelvaneCore/concurrency/Spawn.h"
#include "BelvaneCore/domain/ProjectRevisionToken.h"
#include "BelvaneCore/domain/ProjectSnapshot.h"
#include "BelvaneCore/domain/RecoveredTake.h"
#include "BelvaneCore/services/ProjectRecovering.h"

#include <QByteArray>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace belvane {

class EditorContext;
class ProjectModel;
class RecordingModel;
struct EditorViewModelTestAccess;

// The recovery snapshot: the debounced autosave of the project, and what an
// earlier run left at start-up. The prompt offers one thing at a time: the
// snapshot (pendingRecovery) first, then, once that is restored or
// discarded, the newest recording a crash cut short (pendingRecoveredTake,
// present only while it is the one offered). The editor restores either;
// discarding, the bookkeeping of the takes and the clean-up live here.
class RecoveryModel final : public ModelPart {
    Q_OBJECT

public:
    RecoveryModel(ProjectModel& project, EditorContext& context, const RecordingModel& recording,
                  std::shared_ptr<ProjectRecovering> store, std::shared_ptr<Scheduler> scheduler,
                  std::function<QByteArray(const QUrl&)> makeBookmark, QUrl recordingsDirectory, QObject* parent = nullptr);
    ~RecoveryModel() override;

    bool showsRecoveryPrompt() const { return m_showsRecoveryPrompt; }
    const std::optional<ProjectSnapshot>& pendingRecovery() const { return m_pendingRecovery; }
    const std::optional<RecoveredTake>& pendingRecoveredTake() const { return m_pendingRecoveredTake; }
    // "Projekt wiederherstellen?", for a take "Aufnahme wiederherstellen?".
    QString recoveryPromptTitle() const;
    // The take's sentence with its start and length; absent while a snapshot
    // is offered, whose message the window forms from pendingRecovery.
    std::optional<QString> recoveryPromptMessage() const;
    static QString recoveryRestoreButtonText();
    static QString recoveryDiscardButtonText();

    void setShowsRecoveryPrompt(bool shows);
    // "Verwerfen": whichever is offered is removed from the store.
    void discardPendingRecovery();

    // For the editor. True when the store holds the current state; `stop` is
    // the stop token of the task the save runs in.
    void scheduleRecoverySave();
    void cancelRecoverySave();
    bool isRecoverySaveWaiting() const;
    QCoro::Task<bool> saveRecoveryNow(std::stop_token stop = {});
    QCoro::Task<> loadPendingRecovery(std::stop_token stop = {});
    void setPendingRecovery(std::optional<ProjectSnapshot> snapshot);
    // The offered snapshot or take, taken off the prompt for its restore.
    std::optional<ProjectSnapshot> takePendingRecovery();
    std::optional<RecoveredTake> takePendingRecoveredTake();
    // The waiting take is offered once the snapshot is decided.
    void offerRecoveredTake();
    void forgetRecoveredTake(const QString& fileName);
    // The file a snapshot's project was made from; throws a described error.
    QUrl resolveSnapshotSource(const ProjectSnapshot& snapshot) const;
    QUrl recordingURL(const QString& fileName) const;
    const std::shared_ptr<ProjectRecovering>& store() const { return m_store; }

signals:
    void showsRecoveryPromptChanged(bool shows);
    void pendingRecoveryChanged(const std::optional<belvane::ProjectSnapshot>& snapshot);
    void pendingRecoveredTakeChanged(const std::optional<belvane::RecoveredTake>& take);

private:
    friend struct EditorViewModelTestAccess;
    using Currency = TaskCurrency<RecoveryModel>;

    QCoro::Task<bool> persistRecoverySnapshot(std::optional<ProjectRevisionToken> expected, std::stop_token stop = {});
    static QCoro::Task<> runDebouncedRecoverySave(QPointer<RecoveryModel> self, std::shared_ptr<Scheduler> scheduler,
                                                  std::optional<ProjectRevisionToken> token, std::stop_token stop);
    QSet<QString> keptTemporaryFiles() const;
    static QCoro::Task<> runDiscardRecovery(QPointer<RecoveryModel> self, std::shared_ptr<ProjectRecovering> store,
                                            std::optional<ProjectSnapshot> snapshot, std::stop_token stop);
    static QCoro::Task<> runTakeDiscard(QPointer<RecoveryModel> self, std::shared_ptr<ProjectRecovering> store,
                                        RecoveredTake take);

    ProjectModel& m_project;
    EditorContext& m_context;
    const RecordingModel& m_recording;
    const std::shared_ptr<ProjectRecovering> m_store;
    const std::shared_ptr<Scheduler> m_scheduler;
    const std::function<QByteArray(const QUrl&)> m_makeBookmark;
    const QUrl m_recordingsDirectory;

    bool m_showsRecoveryPrompt = false;
    std::optional<ProjectSnapshot> m_pendingRecovery;
    std::optional<RecoveredTake> m_pendingRecoveredTake;
    // Every take found at start and not yet restored or discarded: kept by
    // every clean-up of this run, offered one at a time at later starts.
    std::vector<RecoveredTake> m_recoveredTakes;
    // The newest take, until it is offered.
    std::optional<RecoveredTake> m_takeToOffer;
    std::shared_ptr<SpawnedTask> m_recoverySaveTask;
};

} // namespace belvane
