#pragma once

#include "BelvaneApp/dialogs/PendingRecordingAuthorization.h"

#include <QDialog>

class QPushButton;

namespace belvane {

// The one-time confirmation before the first recording of a run: the user
// records only what they may use. Window-modal, opened with open(); neither
// button answers Return, so the consent is always a deliberate click. The
// confirm button accepts, "Abbrechen" and Escape reject; the presenter acts
// on accepted() (see RecordingAuthorizationFlow).
class RecordingConsentDialog final : public QDialog {
    Q_OBJECT
public:
    RecordingConsentDialog(PendingRecordingAuthorization request, QWidget* parent);

    PendingRecordingAuthorization request() const { return m_request; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    static QString explanation(PendingRecordingAuthorization request);
    static QString confirmTitle(PendingRecordingAuthorization request);

private:
    QWidget* makeHeader();
    QWidget* makeStatement();

    PendingRecordingAuthorization m_request;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace belvane
