#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace belvane {

class EditorViewModel;
class ProjectLifecycleCoordinator;

// Ties the window to the project's state: its title shows the modified mark
// ("Belvane*") while the project has unexported changes, and its close
// requests go through the lifecycle review. A close passes at once when
// quitting was allowed, when a finished review released it, or when nothing
// is open or running; otherwise the review starts and the window stays until
// the review closes it again.
class WindowDirtyStateBridge final : public QObject {
    Q_OBJECT
public:
    WindowDirtyStateBridge(QWidget* window, EditorViewModel* model, ProjectLifecycleCoordinator* coordinator);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False when the review takes the close over.
    bool allowsClose();

    QWidget* m_window;
    QPointer<ProjectLifecycleCoordinator> m_coordinator;
};

} // namespace belvane
