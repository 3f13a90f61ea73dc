#pragma once

#include "BelvaneApp/dialogs/PendingRecordingAuthorization.h"
#include "BelvaneApp/dialogs/RecordingConsentDialog.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace belvane {

class EditorViewModel;

// The window's one way to ask for a recording: the welcome screen's cards and
// the toolbar both call request(kind).
//
// - Nothing happens unless a recording may be requested (mayRequest).
// - Without the consent of this run, the consent dialog opens on `window` and
//   the kind waits in pending() while the dialog shows; a second request meanwhile
//   is ignored.
// - Confirming closes the dialog first; on the next turn of the event loop the
//   consent is given and the recording is requested without testing again
//   (the view model makes its own tests). Any other dismissal only closes it.
// - With the consent, the recording is requested at once.
//
// A system-audio request goes to requestRecording(systemAudio), an input-device
// request to requestInputDeviceRecording().
class RecordingAuthorizationFlow final : public QObject {
    Q_OBJECT
public:
    // Both non-owning; the flow is a child of `window`.
    RecordingAuthorizationFlow(EditorViewModel* model, QWidget* window);

    void request(PendingRecordingAuthorization kind);
    const std::optional<PendingRecordingAuthorization>& pending() const { return m_pending; }
    // The dialog while it shows, else null.
    RecordingConsentDialog* dialog() const { return m_dialog; }

    // A recording may be requested when it is available or held back only by
    // unexported changes (the view model then parks it behind its dialog).
    static bool mayRequest(const EditorViewModel& model);

private:
    void confirm(PendingRecordingAuthorization kind);
    void startRequest(PendingRecordingAuthorization kind);

    QPointer<EditorViewModel> m_model;
    QPointer<QWidget> m_window;
    QPointer<RecordingConsentDialog> m_dialog;
    std::optional<PendingRecordingAuthorization> m_pending;
};

} // namespace belvane
