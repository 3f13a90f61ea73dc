#pragma once

#include "BelvaneCore/domain/ExportConfiguration.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;

namespace belvane {

class ArrangementWidget;
class EditorViewModel;
class ExportResultView;
class FadeControls;
class FirstFitContainer;
class IPhoneHandoffDialog;

// Where the window places the export bar: below the transport bar (one row
// when it fits, else two) or in the side inspector (a column with a heading
// and full-width buttons).
enum class ExportBarLayout { adaptive, inspector };

// The last step of the editor: the fade switches, "Für iPhone vorbereiten"
// (the GarageBand .m4a), the "Datei exportieren" menu with both file types,
// the progress row while an export runs, and below them the result card of the
// last export, the note that it is out of date, or the readiness note. After
// an export to a new .m4a file it opens the iPhone hand-off dialog by itself.
class ExportBarView : public QWidget {
    Q_OBJECT
public:
    ExportBarView(EditorViewModel* model, ExportBarLayout layout, bool showsIdleDetails, QWidget* parent = nullptr);

    ExportBarLayout arrangement() const { return m_layout; }
    void setShowsIdleDetails(bool shows);
    bool showsIPhoneHandoff() const { return m_showsIPhoneHandoff; }
    // The open hand-off dialog; null while none is shown.
    IPhoneHandoffDialog* handoffDialog() const;
    // In the adaptive layout: whether everything stands on one row.
    bool showsOneRow() const;

private:
    QWidget* makeProgressRow();
    QWidget* makeActions();
    QWidget* makeBottomSlot();
    QWidget* makeAdaptiveBlock();
    QWidget* makeInspectorBlock();
    QSize oneRowSize() const;
    void placeAdaptiveControls(bool oneRow);
    void refresh();
    void followLastExport();
    void setShowsIPhoneHandoff(bool shows);
    void cancelExport();

    QPointer<EditorViewModel> m_model;
    const ExportBarLayout m_layout;
    bool m_showsIdleDetails = false;
    bool m_showsIPhoneHandoff = false;
    std::optional<QUrl> m_lastSeenUrl;

    FadeControls* m_fades = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_actions = nullptr;
    QBoxLayout* m_actionsLayout = nullptr;
    QPushButton* m_iPhone = nullptr;
    QPushButton* m_save = nullptr;
    FirstFitContainer* m_fit = nullptr;
    QHBoxLayout* m_oneRow = nullptr;
    QHBoxLayout* m_firstRow = nullptr;
    QHBoxLayout* m_secondRow = nullptr;
    QWidget* m_bottom = nullptr;
    ExportResultView* m_card = nullptr;
    QWidget* m_stale = nullptr;
    QWidget* m_readiness = nullptr;
    QPointer<IPhoneHandoffDialog> m_dialog;
};

} // namespace belvane
