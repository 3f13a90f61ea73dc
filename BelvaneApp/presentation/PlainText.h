#pragma once

#include <QString>

class QLabel;

namespace belvane {

// Outside text (file names, device names, error details) is never markup and
// never a mnemonic.

// For QAction and button texts: every "&" shown as itself.
QString escapedMnemonic(const QString& text);
// For tooltips, which have no plain-text switch.
QString plainTooltip(const QString& text);
// A label that shows its text verbatim.
void makePlainTextLabel(QLabel* label);

} // namespace belvane
