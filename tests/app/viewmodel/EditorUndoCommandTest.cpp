/*
 * Exercises the command on a real QUndoStack with a plain integer in place of the editor's
 * selection. Each edit applies its value first and then pushes a command holding two closures. The
 * closures share two stored values: each one saves the current value for the opposite direction
 * before it applies its own, and returns false when the edit is refused.
 */
#include "BelvaneApp/viewmodel/EditorUndoCommand.h"

#include <QUndoStack>

#include <gtest/gtest.h>

namespace belvane::test {
namespace {

// A value edited with undo, as the session edits its selection.
struct Edited {
    int value = 0;
    bool busy = false;

    bool apply(int next)
    {
        // A refusal leaves the value untouched, and its false return travels through the closure
        // to the command.
        if (busy)
            return false;
        value = next;
        return true;
    }

    void edit(QUndoStack& stack, int next, const QString& name)
    {
        const int old = value;
        apply(next);
        // Held by shared_ptr because both closures write and read the same two values and outlive
        // this call.
        auto undoValue = std::make_shared<int>(old);
        auto redoValue = std::make_shared<int>(next);
        stack.push(new EditorUndoCommand(
            name,
            [this, undoValue, redoValue] {
                *redoValue = value;
                return apply(*undoValue);
            },
            [this, undoValue, redoValue] {
                *undoValue = value;
                return apply(*redoValue);
            }));
    }
};

TEST(EditorUndoCommandTest, PushDoesNotApplyTwiceAndUndoRedoCarryTheActionName)
{
    QUndoStack stack;
    Edited edited;
    edited.edit(stack, 5, QStringLiteral("Auswahldauer ändern"));
    EXPECT_EQ(edited.value, 5);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Auswahldauer ändern"));

    stack.undo();
    // Also shows that the push did not run the redo closure: that would have stored 5 as the undo
    // value, and this undo would leave 5 instead of 0.
    EXPECT_EQ(edited.value, 0);
    EXPECT_EQ(stack.redoText(), QStringLiteral("Auswahldauer ändern"));
    stack.redo();
    EXPECT_EQ(edited.value, 5);
}

TEST(EditorUndoCommandTest, IgnoredUndoLeavesNoEntryBehind)
{
    QUndoStack stack;
    Edited edited;
    edited.edit(stack, 5, QStringLiteral("Fade-in ändern"));
    // Set after the edit, so the command is pushed normally and only its undo is refused.
    edited.busy = true;
    stack.undo();
    EXPECT_EQ(edited.value, 5);
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
    // A refused undo does not move the command to the redo side; it is gone from the stack
    // altogether.
    EXPECT_EQ(stack.count(), 0);
}

} // namespace
} // namespace belvane::test
