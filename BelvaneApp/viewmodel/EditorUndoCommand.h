#pragma once

#include <QString>
#include <QUndoCommand>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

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

// The command of an edit that changed a value from `before` to `after`. Undo
// asks `apply` for `before`, redo for `after`; each first takes the value the
// session holds at that moment (`current`) as the one the opposite step brings
// back, so an unrecorded change in between is not lost.
template <typename T>
std::unique_ptr<EditorUndoCommand> makeValueEdit(const QString& actionName, T before, T after,
                                                 std::function<std::optional<T>()> current,
                                                 std::function<bool(const T&)> apply)
{
    auto values = std::make_shared<std::pair<T, T>>(std::move(before), std::move(after));
    auto undo = [values, current, apply] {
        if (std::optional<T> now = current())
            values->second = std::move(*now);
        return apply(values->first);
    };
    auto redo = [values, current, apply] {
        if (std::optional<T> now = current())
            values->first = std::move(*now);
        return apply(values->second);
    };
    return std::make_unique<EditorUndoCommand>(actionName, std::move(undo), std::move(redo));
}

} // namespace belvane
