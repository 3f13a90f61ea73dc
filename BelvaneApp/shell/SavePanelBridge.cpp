/*
 * Asks for an export file in a save dialog without a nested event loop, as a coroutine that sleeps
 * until the dialog ends. SavePanelBridge supplies the window and folder; chooseDestination()
 * builds the dialog and connects its end to a shared PendingAnswer. AnswerAwaiter parks the
 * coroutine there, and the first delivery queues its resumption. An empty result means that no
 * file was chosen.
 */
#include "BelvaneApp/shell/SavePanelBridge.h"

#include "BelvaneApp/shell/SavePanelDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>

#include <coroutine>
#include <utility>
#include <memory>

namespace belvane {

namespace {

// The answer of one dialog. The first of "finished" and "destroyed" delivers
// it; the waiting coroutine is resumed once, through the event loop.
struct PendingAnswer {
    bool delivered = false;
    std::optional<QUrl> value;
    std::coroutine_handle<> waiter;

    void deliver(std::optional<QUrl> answer)
    {
        // Deleting a finished dialog emits "destroyed" as well; this test keeps that empty answer
        // from replacing the chosen file.
        if (delivered)
            return;
        delivered = true;
        value = std::move(answer);
        // No waiter means the dialog ended before the coroutine reached its co_await. The value is
        // stored, await_ready() then reports true and the coroutine goes on without sleeping.
        if (!waiter)
            return;
        // The handle is taken out before it is queued. Resuming directly would run the coroutine's
        // continuation inside the dialog's signal, possibly in the middle of its destruction.
        const std::coroutine_handle<> handle = std::exchange(waiter, {});
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

struct AnswerAwaiter {
    std::shared_ptr<PendingAnswer> pending;
    bool await_ready() const noexcept { return pending->delivered; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiter = handle; }
    std::optional<QUrl> await_resume() const { return pending->value; }
};

QString defaultDirectory()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // The music folder is used only if it is known and exists; otherwise the home folder is.
    return !music.isEmpty() && QDir(music).exists() ? music : QDir::homePath();
}

} // namespace

SavePanelTexts savePanelTexts(ExportFileType fileType)
{
    // Only this type has its own texts; any other value gets the ringtone texts below. The strings
    // fill SavePanelTexts by position, so their order must match its fields.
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
    const SavePanelTexts texts = savePanelTexts(fileType);
    auto* dialog = new SavePanelDialog(texts.extension, texts.message, window);
    // The dialog must survive its closing, because the "finished" handler still reads the selected
    // files and then schedules the deletion itself.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowTitle(texts.title);
    dialog->setLabelText(QFileDialog::Accept, texts.prompt);
    dialog->setNameFilter(texts.nameFilter);
    dialog->setDirectory(directory.isEmpty() ? defaultDirectory() : directory);
    // The suggested name comes without an extension: "Lied" becomes "Lied.m4r" for a ringtone.
    // Further down, the first four characters are selected and ".m4r" stays.
    dialog->selectFile(suggestedName + QLatin1Char('.') + texts.extension);

    // Shared by both handlers and the coroutine, so the answer remains valid whichever of them is
    // gone first.
    auto pending = std::make_shared<PendingAnswer>();
    QObject* context = QCoreApplication::instance();
    QObject::connect(dialog, &QDialog::finished, context, [pending, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        std::optional<QUrl> answer;
        // Cancelling, an empty list and an empty path all leave the answer empty.
        if (result == QDialog::Accepted && !files.isEmpty() && !files.front().isEmpty())
            answer = QUrl::fromLocalFile(files.front());
        pending->deliver(std::move(answer));
        dialog->deleteLater();
    });
    // The window went first and took the dialog with it: the user chose nothing.
    QObject::connect(dialog, &QObject::destroyed, context, [pending] { pending->deliver(std::nullopt); });
    // open() always makes a dialog window-modal; without a window the dialog
    // blocks the whole application instead, still without a nested loop.
    if (window) {
        dialog->open();
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    }
    // Typing replaces the name and keeps the extension.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setSelection(0, static_cast<int>(suggestedName.size()));
    // Called with the dialog already shown and both handlers connected, so the callback may even
    // finish the dialog at once.
    if (opened)
        opened(dialog);
    // Named first: g++ 12 destroys a temporary inside co_await twice.
    AnswerAwaiter awaiting{pending};
    const std::optional<QUrl> answer = co_await awaiting;
    co_return answer;
}

// An empty `directory` selects the default folder, and an empty `window` function the active
// window.
SavePanelBridge::SavePanelBridge(std::function<QWidget*()> window, QString directory)
    : m_window(std::move(window))
    , m_directory(std::move(directory))
{
}

QCoro::Task<std::optional<QUrl>> SavePanelBridge::chooseExportDestination(QString suggestedName, ExportFileType fileType)
{
    // Asked anew for each export. A null result is allowed and makes the dialog application-modal.
    QWidget* window = m_window ? m_window() : QApplication::activeWindow();
    QCoro::Task<std::optional<QUrl>> choosing = chooseDestination(fileType, std::move(suggestedName), window, m_directory, m_opened);
    const std::optional<QUrl> answer = co_await std::move(choosing);
    co_return answer;
}

} // namespace belvane
