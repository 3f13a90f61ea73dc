/*
 * Runs a save dialog as a coroutine: build it, start waiting for its end, show it, then turn the
 * outcome into a URL or nothing. The texts and the extension come from the file type. The chooser
 * class is a thin layer that picks the parent window and passes on its stored directory and
 * observer.
 */
#include "BelvaneApp/dialogs/DialogDestinationChooser.h"

#include "BelvaneApp/presentation/ModalDialog.h"
#include "BelvaneApp/dialogs/ExportDestinationDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>

#include <utility>

namespace belvane {

namespace {

// The music folder may be unknown or not exist on disk; the home folder stands in for both cases.
QString defaultDirectory()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return !music.isEmpty() && QDir(music).exists() ? music : QDir::homePath();
}

} // namespace

ExportDestinationTexts exportDestinationTexts(ExportFileType fileType)
{
    if (fileType == ExportFileType::garageBand)
        return {QStringLiteral("Für iPhone vorbereiten"),
                QStringLiteral("Speichert die fertige Audiodatei für die Übertragung aufs iPhone. Auf dem iPhone wird sie "
                               "anschließend in GarageBand als Klingelton exportiert."),
                QStringLiteral("Vorbereiten"), QStringLiteral("m4a"), QStringLiteral("GarageBand-Datei (*.m4a *.M4A)")};
    return {QStringLiteral("Klingeltondatei exportieren"),
            QStringLiteral("Speichert eine .m4r-Datei für Archiv-, Dateimanager- oder andere Dateipfade."),
            QStringLiteral("Exportieren"), QStringLiteral("m4r"), QStringLiteral("Klingeltondatei (*.m4r *.M4R)")};
}

QCoro::Task<std::optional<QUrl>> chooseDestination(ExportFileType fileType, QString suggestedName, QWidget* window,
                                                   QString directory, std::function<void(QFileDialog*)> opened)
{
    const ExportDestinationTexts texts = exportDestinationTexts(fileType);
    auto* dialog = new ExportDestinationDialog(texts.extension, texts.message, window);
    // The dialog has to outlive its closing, because the chosen file is read from it after the
    // wait. It is released by hand below.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowTitle(texts.title);
    dialog->setLabelText(QFileDialog::Accept, texts.prompt);
    dialog->setNameFilter(texts.nameFilter);
    dialog->setDirectory(directory.isEmpty() ? defaultDirectory() : directory);
    dialog->selectFile(suggestedName + QLatin1Char('.') + texts.extension);

    // The parent window owns the dialog and may delete it during the wait; the guard then turns
    // null, while the raw pointer would dangle.
    const QPointer<ExportDestinationDialog> guard(dialog);
    // Obtained before the dialog is shown, since `opened` may answer it at once.
    QCoro::Task<DialogOutcome> finishing = dialogFinished(dialog);
    // Window-modal and centred on the window; without one the dialog blocks
    // the whole application instead, still without a nested loop.
    showModal(dialog);
    // Typing replaces the name and keeps the extension.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setSelection(0, static_cast<int>(suggestedName.size()));
    // Runs after the name is selected, so the observer sees the dialog in its final state. For
    // "Song" the field holds "Song.m4r" with the first four characters selected.
    if (opened)
        opened(dialog);
    const DialogOutcome outcome = co_await std::move(finishing);
    std::optional<QUrl> answer;
    // The window went first and took the dialog with it: the user chose nothing.
    if (!guard)
        co_return answer;
    const QStringList files = guard->selectedFiles();
    if (outcome.result == QDialog::Accepted && !files.isEmpty() && !files.front().isEmpty())
        answer = QUrl::fromLocalFile(files.front());
    // Deferred, because the coroutine may be resumed from within the dialog's own signal.
    guard->deleteLater();
    co_return answer;
}

DialogDestinationChooser::DialogDestinationChooser(std::function<QWidget*()> window, QString directory)
    : m_window(std::move(window))
    , m_directory(std::move(directory))
{
}

QCoro::Task<std::optional<QUrl>> DialogDestinationChooser::chooseExportDestination(QString suggestedName, ExportFileType fileType)
{
    // The active window is used only when no function was given. A function that returns null
    // leaves the dialog without a parent.
    QWidget* window = m_window ? m_window() : QApplication::activeWindow();
    // The directory and observer are copied into the coroutine's by-value parameters, and no
    // member is read after the wait.
    QCoro::Task<std::optional<QUrl>> choosing = chooseDestination(fileType, std::move(suggestedName), window, m_directory, m_opened);
    const std::optional<QUrl> answer = co_await std::move(choosing);
    co_return answer;
}

} // namespace belvane
