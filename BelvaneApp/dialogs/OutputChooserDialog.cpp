#include "BelvaneApp/dialogs/OutputChooserDialog.h"

#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/ModalDialog.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace belvane {

namespace {

// One question to the user: its answer goes out once.
struct PendingChoice {
    OutputPickerService::Answer answer;
    bool answered = false;

    void give(std::optional<SystemAudioTarget> choice)
    {
        if (answered)
            return;
        answered = true;
        answer(std::move(choice));
    }
};

} // namespace

OutputChooserDialog::OutputChooserDialog(std::vector<SystemAudioTarget> outputs, QWidget* parent)
    : QDialog(parent)
    , m_outputs(std::move(outputs))
{
    setObjectName(QStringLiteral("recording.output-chooser"));
    setWindowTitle(QStringLiteral("Audioausgabe auswählen"));
    setWindowModality(Qt::WindowModal);
    setModal(true);
    setMinimumWidth(metrics::outputChooserMinimumWidth);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(metrics::groupGap);
    column->setContentsMargins(metrics::dialogInset, metrics::dialogInset, metrics::dialogInset, metrics::dialogInset);
    auto* title = new QLabel(QStringLiteral("Audioausgabe auswählen"), this);
    applyTextStyle(title, TextStyle::sectionTitle);
    column->addWidget(title);
    auto* explanation = new QLabel(QStringLiteral("Belvane nimmt den Ton auf, der über diese Ausgabe wiedergegeben wird."), this);
    explanation->setWordWrap(true);
    applyTextStyle(explanation, TextStyle::note);
    useSecondaryColour(explanation);
    column->addWidget(explanation);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("recording.output-list"));
    m_list->setAccessibleName(QStringLiteral("Audioausgaben"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    // Item texts are plain text; descriptions come from the sound server.
    for (const SystemAudioTarget& output : m_outputs)
        m_list->addItem(output.description.isEmpty() ? output.sinkName : output.description);
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    // Tall enough for up to six outputs; more scroll.
    const int rows = std::clamp(m_list->count(), 2, 6);
    m_list->setFixedHeight(rows * std::max(m_list->sizeHintForRow(0), m_list->fontMetrics().height() + 4) + 2 * m_list->frameWidth());
    column->addWidget(m_list);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_cancel->setAutoDefault(false);
    m_confirm = new QPushButton(QStringLiteral("Aufnehmen"), this);
    m_confirm->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_confirm->setEnabled(row >= 0); });
    m_list->setFocus();
}

std::optional<SystemAudioTarget> OutputChooserDialog::selectedOutput() const
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_outputs.size()))
        return std::nullopt;
    return m_outputs[static_cast<std::size_t>(row)];
}

OutputPickerService::Chooser OutputChooserDialog::chooser(QWidget* window)
{
    auto open = std::make_shared<QPointer<OutputChooserDialog>>();
    OutputPickerService::Chooser result;
    result.present = [window = QPointer<QWidget>(window), open](std::vector<SystemAudioTarget> outputs,
                                                               OutputPickerService::Answer answer) {
        auto pending = std::make_shared<PendingChoice>(PendingChoice{std::move(answer)});
        auto* dialog = new OutputChooserDialog(std::move(outputs), window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        *open = dialog;
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, pending](int result) {
            pending->give(result == QDialog::Accepted ? dialog->selectedOutput() : std::nullopt);
        });
        QObject::connect(dialog, &QObject::destroyed, [pending] { pending->give(std::nullopt); });
        showModal(dialog);
    };
    result.dismiss = [open] {
        if (*open)
            (*open)->reject();
    };
    return result;
}

} // namespace belvane
