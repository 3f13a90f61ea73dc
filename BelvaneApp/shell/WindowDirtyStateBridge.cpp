/*
 * Mirrors the project's dirty state in the window's modified flag and filters its close events,
 * holding one back when allowsClose hands it to the coordinator's review. The bridge is a child of
 * the window it watches, so the window deletes it.
 */
#include "BelvaneApp/shell/WindowDirtyStateBridge.h"

#include "BelvaneApp/shell/ProjectLifecycleCoordinator.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include <QCloseEvent>
#include <QWidget>

namespace belvane {

WindowDirtyStateBridge::WindowDirtyStateBridge(QWidget* window, EditorViewModel* model,
                                               ProjectLifecycleCoordinator* coordinator)
    : QObject(window)
    , m_window(window)
    , m_coordinator(coordinator)
{
    window->installEventFilter(this);
    // The title carries "[*]"; Qt shows the mark in its place.
    window->setWindowModified(model->project().dirtyState().isDirty());
    connect(&model->project(), &ProjectModel::dirtyStateChanged, this,
            [this](const DirtyState& state) { m_window->setWindowModified(state.isDirty()); });
}

bool WindowDirtyStateBridge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::Close || allowsClose())
        return QObject::eventFilter(watched, event);
    // Returning true only keeps the event from the window's own handler; ignoring it is what tells
    // Qt that the close was refused.
    event->ignore();
    return true;
}

bool WindowDirtyStateBridge::allowsClose()
{
    if (!m_coordinator || m_coordinator->quitBypass())
        return true;
    if (m_coordinator->takeWindowCloseBypass())
        return true;
    EditorViewModel* model = m_coordinator->model();
    if (!model || !model->needsCloseReview())
        return true;
    // The window is noted before the review begins, so the coordinator already knows it when begin
    // runs.
    m_coordinator->setPendingWindow(m_window);
    m_coordinator->begin(model, m_window);
    return false;
}

} // namespace belvane
