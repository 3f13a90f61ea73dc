#pragma once

#include "BelvaneApp/viewmodel/EditorAlert.h"
#include "BelvaneApp/viewmodel/ExportDestinationChooser.h"
#include "BelvaneApp/viewmodel/FileRevealer.h"
#include "BelvaneApp/viewmodel/ModelPart.h"
#include "BelvaneApp/viewmodel/Scheduler.h"
#include "BelvaneApp/viewmodel/TaskCurrency.h"
#include "BelvaneCore/concurrency/Spawn.h"
#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/domain/ExportConfiguration.h"
#include "BelvaneCore/domain/ExportVerification.h"
#include "BelvaneCore/domain/ProjectRevisionToken.h"
#include "BelvaneCore/domain/TimeSelection.h"
#include "BelvaneCore/services/AudioExporting.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>

namespace belvane {

class EditorContext;
class ProjectModel;
class RecoveryModel;
struct EditorViewModelTestAccess;

// Exporting the selection: the save dialog's destination, the one export
// task, what the project keeps of its outcome (a result counts only while
// the project is still the revision it was started on), the export that lets
// a waiting action continue, the bounded waits of quit and close, and the
// file manager that shows the last export.
class ExportModel final : public ModelPart {
    Q_OBJECT

public:
    ExportModel(ProjectModel& project, EditorContext& context, RecoveryModel& recovery,
                std::shared_ptr<AudioExporting> exporter, std::shared_ptr<Scheduler> scheduler,
                std::shared_ptr<FileRevealer> fileRevealer, QObject* parent = nullptr);
    ~ExportModel() override;

    bool isExporting() const { return m_isExporting; }
    // The save dialog for the export a waiting action needs first.
    bool showsPendingProjectExportPanel() const { return m_showsPendingProjectExportPanel; }
    bool continuesPendingActionAfterExport() const { return m_continuesPendingActionAfterExport; }
    // The document's name without the characters that would point the
    // save dialog into another folder; "Klingelton" without a document.
    QString suggestedExportName() const;

    // True when the export task was started.
    bool startExport(QUrl url, ExportFileType fileType);
    bool exportPendingProjectThenContinue(QUrl url, ExportFileType fileType);
    // Asks the save dialog for the destination, then starts the export; false
    // when the user cancelled or the export did not start.
    QCoro::Task<bool> chooseDestinationAndExport(ExportFileType fileType);
    // The same for the export that a waiting action continues after; a
    // cancelled save dialog drops the waiting action.
    QCoro::Task<bool> chooseDestinationForPendingAction(ExportFileType fileType);
    // The save dialog's answer alone, for an export someone else starts; empty
    // without a save dialog or when the user cancelled.
    QCoro::Task<std::optional<QUrl>> chooseExportDestination(ExportFileType fileType, QString suggestedName);
    // Escape and "Export abbrechen": the export ends without an alert.
    void cancelExport();
    // The waits poll every 0.02 s for at most 30 s and are not cut short by a
    // cancellation of the waiting task.
    QCoro::Task<bool> awaitRunningExport();
    QCoro::Task<bool> exportForLifecycle(QUrl url, ExportFileType fileType);
    QCoro::Task<bool> cancelExportAndWait();
    // Shows the last export selected in the desktop's file manager; says where
    // the file lies when nothing on the desktop could show it.
    void revealLastExportInFileManager();
    static EditorAlert unrevealedAlert(const QUrl& file);
    // The save dialog; without one, an export that must ask for its
    // destination does not start.
    void setExportDestinationChooser(std::shared_ptr<ExportDestinationChooser> chooser);

    // For the editor's unsaved-changes dialog.
    void setShowsPendingProjectExportPanel(bool shows);
    void setContinuesPendingActionAfterExport(bool continues) { m_continuesPendingActionAfterExport = continues; }

signals:
    void isExportingChanged(bool exporting);
    void showsPendingProjectExportPanelChanged(bool shows);

private:
    friend struct EditorViewModelTestAccess;
    using Currency = TaskCurrency<ExportModel>;

    QCoro::Task<bool> waitForExportToFinish();
    void finishExport(const QUuid& id);
    void endPendingContinuation(bool continues);
    static QCoro::Task<> runExport(QPointer<ExportModel> self, AudioDocument document, QUrl destination,
                                   TimeSelection selection, ExportConfiguration configuration, QUuid id,
                                   ProjectRevisionToken token, bool continues, std::stop_token stop);
    static QCoro::Task<> completeExport(QPointer<ExportModel> self, ExportVerification verification,
                                        ExportConfiguration configuration, QUuid id, ProjectRevisionToken token,
                                        bool continues, std::stop_token stop);

    ProjectModel& m_project;
    EditorContext& m_context;
    RecoveryModel& m_recovery;
    const std::shared_ptr<AudioExporting> m_exporter;
    const std::shared_ptr<Scheduler> m_scheduler;
    const std::shared_ptr<FileRevealer> m_fileRevealer;
    std::shared_ptr<ExportDestinationChooser> m_destinationChooser;

    bool m_isExporting = false;
    bool m_showsPendingProjectExportPanel = false;
    bool m_continuesPendingActionAfterExport = false;
    std::shared_ptr<SpawnedTask> m_exportTask;
    // The export that owns the state; a result under another id is dropped.
    std::optional<QUuid> m_activeExportID;
};

} // namespace belvane
