#include "BelvaneApp/dialogs/ExportDestinationDialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace belvane {

ExportDestinationDialog::ExportDestinationDialog(const QString& extension, const QString& message, QWidget* parent)
    : QFileDialog(parent)
    , m_extension(extension)
{
    // Qt's own dialog: the desktop's portal dialogs ignore the prompt and the
    // message, and they would not let the extension be checked.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDefaultSuffix(extension);
    auto* note = new QLabel(message, this);
    note->setObjectName(QStringLiteral("savePanel.message"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
}

QString ExportDestinationDialog::message() const
{
    const auto* note = findChild<QLabel*>(QStringLiteral("savePanel.message"));
    return note ? note->text() : QString();
}

QString ExportDestinationDialog::withRequiredExtension(const QString& path, const QString& extension)
{
    if (path.isEmpty() || QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + extension;
}

bool ExportDestinationDialog::openTypedFolder()
{
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name || name->text().isEmpty())
        return false;
    // The name as typed: the dialog's own file list already carries the extension.
    const QFileInfo typed(directory(), name->text());
    if (!typed.isDir())
        return false;
    setDirectory(typed.absoluteFilePath());
    name->clear();
    return true;
}

void ExportDestinationDialog::accept()
{
    if (openTypedFolder())
        return;
    const QStringList chosen = selectedFiles();
    if (!chosen.isEmpty()) {
        const QString required = withRequiredExtension(chosen.front(), m_extension);
        if (required != chosen.front())
            selectFile(required);
    }
    QFileDialog::accept();
}

} // namespace belvane
