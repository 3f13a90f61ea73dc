#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace belvane {

// Outside text (file names, device names, error details) is never markup and
// never a mnemonic.

// For QAction and button texts: every "&" shown as itself.
QString escapedMnemonic(const QString& text);
// A tooltip of outside or long text: shown verbatim and wrapped (a rich
// tooltip, since tooltips have no plain-text switch), and read by assistive
// technology as a plain description, never as the markup.
void setPlainToolTip(QWidget* widget, const QString& text);
// A label that shows its text verbatim.
void makePlainTextLabel(QLabel* label);

} // namespace belvane
