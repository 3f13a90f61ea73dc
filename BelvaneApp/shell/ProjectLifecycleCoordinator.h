#pragma once

#include "BelvaneCore/domain/ExportConfiguration.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace belvane {

class EditorViewModel;

enum class ProjectLifecycleDecision { exportProject, discard, cancel };
enum class ProjectLifecycleDestination { closeWindow, terminateApplication };

// Reviews the project before the program quits or its window closes: with
// unsaved work it asks whether to export (always the ringtone file), discard
// or stay, then drives the view model through the answer and finally answers
// the waiting quit request or closes the window again without a review.
// Closing the window ends the program, so a close that the review allowed
// quits it too. One review at a time: requests that arrive meanwhile are
// noted and answered by its outcome. One per process, made by the program's
// entry; it holds the view model weakly.
class ProjectLifecycleCoordinator final : public QObject {
    Q_OBJECT
public:
    using DecisionProvider = std::function<QCoro::Task<ProjectLifecycleDecision>(QWidget* window)>;
    using DestinationProvider = std::function<QCoro::Task<std::optional<QUrl>>(ExportFileType, QString suggestedName)>;
    using QuitHandler = std::function<void()>;

    // Empty members get the defaults: the question dialog, no save dialog
    // (the export is then not started) and Qt's own quit.
    struct Providers {
        DecisionProvider decision;
        DestinationProvider destination;
        QuitHandler quit;
    };

    explicit ProjectLifecycleCoordinator(Providers providers = {}, QObject* parent = nullptr);

    void setModel(EditorViewModel* model) { m_model = model; }
    EditorViewModel* model() const { return m_model; }

    // A quit request: true to quit now; false when a review runs and quits later.
    bool quitReply();
    // Starts a review on the next turn of the event loop unless one runs.
    void begin(EditorViewModel* model, QWidget* window);

    // For the window's close interception.
    bool quitBypass() const { return m_quitBypass; }
    // True once: the close that a finished review released.
    bool takeWindowCloseBypass();
    void setPendingWindow(QWidget* window) { m_pendingWindow = window; }
    // The program is about to end: no window close asks any more.
    void allowQuit() { m_quitBypass = true; }

    bool isReviewRunning() const { return m_reviewRunning; }
    bool isQuitPending() const { return m_quitPending; }

    // The question as a dialog: window-modal on `window` when it shows no
    // other dialog, else application-modal; closing it counts as cancel.
    static QCoro::Task<ProjectLifecycleDecision> presentDecision(QWidget* window);

private:
    static QCoro::Task<> runReview(QPointer<ProjectLifecycleCoordinator> self, QPointer<EditorViewModel> model,
                                   ProjectLifecycleDestination destination, QPointer<QWidget> window);
    static QCoro::Task<bool> resolve(QPointer<ProjectLifecycleCoordinator> self, QPointer<EditorViewModel> model,
                                     ProjectLifecycleDestination destination, QPointer<QWidget> window);
    static QCoro::Task<bool> exportThenEnd(QPointer<ProjectLifecycleCoordinator> self, QPointer<EditorViewModel> model,
                                           ProjectLifecycleDestination destination);
    static QCoro::Task<bool> endProject(QPointer<EditorViewModel> model, ProjectLifecycleDestination destination);
    void finish(bool proceed);
    void quit();
    static QWidget* presentingWindow();

    QPointer<EditorViewModel> m_model;
    DecisionProvider m_decisionProvider;
    DestinationProvider m_destinationProvider;
    QuitHandler m_quit;
    bool m_reviewRunning = false;
    QPointer<QWidget> m_pendingWindow;
    bool m_quitPending = false;
    // One window: its next close passes without review.
    bool m_windowCloseBypass = false;
    bool m_quitBypass = false;
};

} // namespace belvane
