#pragma once

#include <QString>
#include <QUndoCommand>

#include <functional>

namespace belvane {

// One edit of the session on the window's undo stack; its text is the German
// action name. The edit has already been applied when the command is pushed,
// so the stack's first redo does nothing. Each later undo or redo runs its
// step, which reads the value to restore at that moment; a step that returns
// false (the session ignored it) makes the command obsolete, so the stack
// drops it and keeps no entry that would do nothing.
class EditorUndoCommand final : public QUndoCommand {
public:
    using Step = std::function<bool()>;

    EditorUndoCommand(const QString& actionName, Step undo, Step redo);

    void undo() override;
    void redo() override;

private:
    Step m_undo;
    Step m_redo;
    bool m_skipsRedo = true;
};

} // namespace belvane
