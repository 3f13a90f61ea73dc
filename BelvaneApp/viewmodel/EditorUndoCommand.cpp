/*
 * The first redo() only clears the skip flag; after that, a step answering false marks the command
 * obsolete, which QUndoStack checks after each call.
 */
#include "BelvaneApp/viewmodel/EditorUndoCommand.h"

namespace belvane {

EditorUndoCommand::EditorUndoCommand(const QString& actionName, Step undo, Step redo)
    : QUndoCommand(actionName)
    , m_undo(std::move(undo))
    , m_redo(std::move(redo))
{
}

void EditorUndoCommand::undo()
{
    if (!m_undo())
        setObsolete(true);
}

void EditorUndoCommand::redo()
{
    if (m_skipsRedo) {
        m_skipsRedo = false;
        return;
    }
    if (!m_redo())
        setObsolete(true);
}

} // namespace belvane
