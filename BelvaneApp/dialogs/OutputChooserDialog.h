#pragma once

#include "BelvaneAudio/capture/OutputPickerService.h"

#include <QDialog>

#include <optional>
#include <vector>

class QListWidget;
class QPushButton;

namespace belvane {

// Asks which output's sound a system-audio recording takes: the sound
// server's outputs by their descriptions, the default one (first) preselected.
// "Abbrechen", Escape and closing cancel; "Aufnehmen", Return and a double
// click take the selected output.
class OutputChooserDialog final : public QDialog {
    Q_OBJECT
public:
    OutputChooserDialog(std::vector<SystemAudioTarget> outputs, QWidget* parent);

    // The selected output; empty without a selection.
    std::optional<SystemAudioTarget> selectedOutput() const;
    QListWidget* list() const { return m_list; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The picker's chooser: opens this dialog window-modally on `window` and
    // answers exactly once, with the choice or, for a cancel, nothing; also when
    // the dialog goes with its window. `dismiss` cancels a dialog still open.
    static OutputPickerService::Chooser chooser(QWidget* window);

private:
    std::vector<SystemAudioTarget> m_outputs;
    QListWidget* m_list = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace belvane
