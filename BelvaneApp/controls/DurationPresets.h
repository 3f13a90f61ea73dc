#pragma once

#include "BelvaneCore/domain/TimeSelection.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QPushButton;

namespace belvane {

class EditorViewModel;
class SelectionDurationRing;

// "Schnelle Länge": 10, 20 and 30 seconds from the current start. A button is
// off while the selection cannot be edited or the file ends sooner; the
// button of the selection's own length is highlighted. The inspector shows
// the length ring beside them.
class DurationPresets : public QWidget {
    Q_OBJECT
public:
    DurationPresets(EditorViewModel* model, bool showsSelectionRing, QWidget* parent = nullptr);

    // Shows the rules for this selection.
    void setSelection(const TimeSelection& selection, bool canEditSelection);
    static QString presetLabel(int seconds);

private:
    struct Preset {
        int seconds;
        QPushButton* button;
        bool tinted = false;
    };

    QPointer<EditorViewModel> m_model;
    std::vector<Preset> m_presets;
    std::optional<TimeSelection> m_selection;
    bool m_canEditSelection = false;
    SelectionDurationRing* m_ring = nullptr;
};

} // namespace belvane
