#pragma once

#include "BelvaneApp/viewmodel/EditorAlert.h"
#include "BelvaneApp/dialogs/QuestionDialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace belvane {

class EditorViewModel;

// The window's modal presentations, one at a time and window-modal, in this
// order: the view model's alert, the recovery prompt, the unsaved-changes
// question with the save dialog that may follow it, and the open dialog the
// window asked for. Each answers through a view-model operation; when one
// closes, the flags are read again for the next. Also takes files dropped on
// the window. Every text from outside is shown verbatim.
class PresentationCoordinator final : public QObject {
    Q_OBJECT
public:
    // What the open dialog gave: the chosen files (none when cancelled) or why it failed.
    struct OpenPanelResult {
        QList<QUrl> urls;
        std::exception_ptr error;
    };
    using OpenFileChooser = std::function<QCoro::Task<OpenPanelResult>(QWidget* window)>;

    // `dropTarget` is the part of the window files are dropped on.
    PresentationCoordinator(EditorViewModel* model, QWidget* window, QWidget* dropTarget);

    // Replaces the open dialog (tests answer it themselves).
    void setOpenFileChooser(OpenFileChooser chooser) { m_openFileChooser = std::move(chooser); }

    // "Audiodateien (…)" with every extension the open dialog offers, in both cases.
    static QStringList importNameFilters();
    static QCoro::Task<OpenPanelResult> chooseFileToOpen(QWidget* window);

    // The toolbar's, the welcome card's and the menu's "open": the open dialog
    // once nothing else is presented; its file goes to the view model's openFile.
    void requestOpenFile();
    void handleImportResult(const OpenPanelResult& result);
    // Only the first URL counts, handed to the view model's openFile; false
    // when there is none.
    bool handleDrop(const QList<QUrl>& urls);

    // True while a dialog of this coordinator is open or its task runs.
    bool isPresenting() const { return m_question || m_taskRunning; }

signals:
    // The open dialog gave a file, which the view model was asked to open.
    void fileChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { alert, recovery, pendingQuestion };

    void schedule();
    void presentNext();
    void presentAlert(const EditorAlert& alert);
    void presentRecoveryPrompt();
    void refreshRecoveryPrompt();
    void presentPendingQuestion();
    void await(QuestionDialog* dialog, Kind kind);
    void answer(Kind kind, std::optional<int> choice, bool gone);
    void answerPendingQuestion(std::optional<int> choice);
    void followAlert(const std::optional<EditorAlert>& alert);
    void closeQuestion(Kind kind);
    void endTask();

    static QCoro::Task<> runQuestion(QPointer<PresentationCoordinator> self, QuestionDialog* dialog, Kind kind);
    static QCoro::Task<> runOpenPanel(QPointer<PresentationCoordinator> self, OpenFileChooser chooser, QWidget* window);
    static QCoro::Task<> runExportPanel(QPointer<PresentationCoordinator> self, QPointer<EditorViewModel> model);

    QPointer<EditorViewModel> m_model;
    QPointer<QWidget> m_window;
    OpenFileChooser m_openFileChooser;
    QPointer<QuestionDialog> m_question;
    Kind m_questionKind = Kind::alert;
    std::optional<QUuid> m_shownAlert;
    bool m_taskRunning = false;
    bool m_scheduled = false;
    // A change of the export-panel flag to true asks for the save dialog.
    bool m_exportPanelWanted = false;
    bool m_openDialogWanted = false;
};

} // namespace belvane
