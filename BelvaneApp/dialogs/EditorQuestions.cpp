#include "BelvaneApp/dialogs/EditorQuestions.h"

#include "BelvaneApp/presentation/TimeText.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/dialogs/QuestionDialog.h"
#include "BelvaneCore/domain/DateTimeText.h"

#include <QLabel>

namespace belvane {

QuestionDialog* makeUnsavedChangesQuestion(QWidget* parent)
{
    auto* dialog = new QuestionDialog(parent);
    dialog->setObjectName(QStringLiteral("unsaved-changes"));
    dialog->setHeadline(QStringLiteral("Ungesicherte Änderungen"));
    dialog->setMessage(QStringLiteral("Die aktuelle Auswahl wurde seit dem letzten Export geändert. Exportiere sie, "
                                      "verwirf die Änderungen oder bleibe im Projekt."));
    dialog->addChoice(QStringLiteral("Exportieren …"), static_cast<int>(UnsavedChangesChoice::exportProject),
                      QDialogButtonBox::AcceptRole, true);
    dialog->addChoice(QStringLiteral("Änderungen verwerfen"), static_cast<int>(UnsavedChangesChoice::discard),
                      QDialogButtonBox::DestructiveRole);
    dialog->addChoice(QStringLiteral("Abbrechen"), static_cast<int>(UnsavedChangesChoice::cancel),
                      QDialogButtonBox::RejectRole);
    return dialog;
}

QuestionDialog* makeRecoveryPrompt(QWidget* parent, const QString& title, const QString& message)
{
    auto* dialog = new QuestionDialog(parent);
    dialog->setObjectName(QStringLiteral("recovery"));
    dialog->setHeadline(title);
    dialog->setMessage(message);
    dialog->messageLabel()->setObjectName(QStringLiteral("recovery.message"));
    dialog->addChoice(RecoveryModel::recoveryRestoreButtonText(), static_cast<int>(RecoveryChoice::restore),
                      QDialogButtonBox::AcceptRole, true);
    dialog->addChoice(RecoveryModel::recoveryDiscardButtonText(), static_cast<int>(RecoveryChoice::discard),
                      QDialogButtonBox::DestructiveRole);
    dialog->setDismissible(false);
    return dialog;
}

QString recoveryMessage(const std::optional<ProjectSnapshot>& snapshot)
{
    if (!snapshot)
        return QStringLiteral("Belvane hat eine automatisch gesicherte Bearbeitung gefunden.");
    // German like the rest of the window, whatever the user's locale.
    const QString savedAt = germanDateTimeText(snapshot->savedAt.toLocalTime());
    return snapshot->displayName + QStringLiteral(" · Auswahl ") + formatTime(snapshot->selection.start(), true)
        + QStringLiteral("–") + formatTime(snapshot->selection.end(), true) + QStringLiteral(" · gesichert am ")
        + savedAt + QStringLiteral(".");
}

} // namespace belvane
