#include "BelvaneApp/dialogs/RecordingAuthorizationFlow.h"

#include "BelvaneApp/presentation/ModalDialog.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/dialogs/RecordingConsentDialog.h"

#include <QTimer>
#include <QWidget>

namespace belvane {

RecordingAuthorizationFlow::RecordingAuthorizationFlow(EditorViewModel* model, QWidget* window)
    : QObject(window)
    , m_model(model)
    , m_window(window)
{
}

bool RecordingAuthorizationFlow::mayRequest(const EditorViewModel& model)
{
    const ProjectOperationAvailability availability = model.availability(ProjectOperation::startRecording);
    return availability.isAvailable() || availability.blocker() == ProjectOperationBlocker::unexportedChanges;
}

void RecordingAuthorizationFlow::request(PendingRecordingAuthorization kind)
{
    if (!m_model || !mayRequest(*m_model))
        return;
    if (m_model->recording().isContentAuthorized()) {
        startRequest(kind);
        return;
    }
    // The window is blocked while the dialog shows; a request that still arrives waits for nothing.
    if (m_pending)
        return;
    auto* dialog = new RecordingConsentDialog(kind, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &QDialog::accepted, this, [this, kind] {
        // After the close has been handed to the toolkit, on a later turn.
        QTimer::singleShot(0, this, [this, kind] { confirm(kind); });
    });
    connect(dialog, &QDialog::finished, this, [this] { m_pending.reset(); });
    // A dialog torn down with its window never finishes.
    connect(dialog, &QObject::destroyed, this, [this] { m_pending.reset(); });
    m_pending = kind;
    showModal(dialog);
}

void RecordingAuthorizationFlow::confirm(PendingRecordingAuthorization kind)
{
    if (!m_model)
        return;
    m_model->recording().setContentAuthorized(true);
    startRequest(kind);
}

void RecordingAuthorizationFlow::startRequest(PendingRecordingAuthorization kind)
{
    if (kind == PendingRecordingAuthorization::systemAudio)
        m_model->requestRecording(AudioSource::systemAudio());
    else
        m_model->requestInputDeviceRecording();
}

} // namespace belvane
