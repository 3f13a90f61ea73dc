#include "BelvaneApp/dialogs/QuestionDialog.h"

#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/PlainText.h"
#include "BelvaneApp/presentation/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace belvane {

QuestionDialog::QuestionDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Belvane"));
    auto* row = new QHBoxLayout(this);
    // A question keeps the size of its texts.
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->setContentsMargins(metrics::questionInset, metrics::questionInset, metrics::questionInset, metrics::questionBottomInset);
    row->setSpacing(metrics::wideGap);

    auto* symbol = new QLabel(this);
    makePlainTextLabel(symbol);
    symbol->setPixmap(symbolIcon(QStringLiteral("dialog-warning")).pixmap(metrics::questionSymbol, metrics::questionSymbol));
    symbol->setAlignment(Qt::AlignTop);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(metrics::itemGap);
    m_headline = new QLabel(this);
    makePlainTextLabel(m_headline);
    applyTextStyle(m_headline, TextStyle::headline);
    m_headline->setWordWrap(true);
    m_message = new QLabel(this);
    makePlainTextLabel(m_message);
    m_message->setWordWrap(true);
    // Wrapped texts would otherwise ask for the width of their longest word.
    m_message->setMinimumWidth(metrics::questionTextMinimumWidth);
    m_message->setMaximumWidth(metrics::questionTextMaximumWidth);
    m_headline->setMinimumWidth(metrics::questionTextMinimumWidth);
    column->addWidget(m_headline);
    column->addWidget(m_message);
    column->addSpacing(metrics::itemGap);
    m_buttons = new QDialogButtonBox(Qt::Horizontal, this);
    column->addWidget(m_buttons);
    row->addLayout(column, 1);
}

void QuestionDialog::setHeadline(const QString& text)
{
    m_headline->setText(text);
    setAccessibleName(text);
}

void QuestionDialog::setMessage(const QString& text)
{
    m_message->setText(text);
    m_message->setAccessibleName(text);
}

QPushButton* QuestionDialog::addChoice(const QString& text, int choice, QDialogButtonBox::ButtonRole role,
                                       bool isDefault)
{
    QPushButton* button = m_buttons->addButton(escapedMnemonic(text), role);
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    connect(button, &QPushButton::clicked, this, [this, choice] {
        m_chosen = choice;
        done(QDialog::Accepted);
    });
    return button;
}

void QuestionDialog::reject()
{
    if (m_dismissible)
        QDialog::reject();
}

} // namespace belvane
