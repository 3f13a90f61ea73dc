#pragma once

#include <QCoro/QCoroTask>

class QDialog;
class QWidget;

namespace belvane {

// What became of a dialog that was awaited.
struct DialogOutcome {
    // The dialog's result code (QDialog::Accepted, QDialog::Rejected or a done() code).
    int result = 0;
    // The dialog was destroyed (with its window) before the user answered.
    bool gone = false;
};

// Shows `dialog` without a nested event loop: window-modal on its parent
// window when that window shows no other modal dialog, else application-modal.
// The dialog opens centred on that window (see centreOnWindow); when it
// finishes, the keyboard goes back to the window (returnFocusAfter).
void showModal(QDialog* dialog);

// Keeps `dialog` centred on its parent's window, no larger than that window,
// until the dialog closes: when it is shown, when its layout resizes it and
// when the window itself is placed or resized, so a dialog raised before the
// window is first shown still lands on it. The user may move it.
void centreOnWindow(QDialog* dialog);

// When `dialog` finishes, its parent's window (else the window active now)
// is activated again, unless another modal dialog shows by then, and a focus
// that is gone or lies on a hidden control moves to the window's first
// visible control.
void returnFocusAfter(QDialog* dialog);

// Resumes once, through the event loop, when the dialog finishes or is
// destroyed, whichever comes first. The dialog must not be finished yet.
QCoro::Task<DialogOutcome> dialogFinished(QDialog* dialog);

} // namespace belvane
