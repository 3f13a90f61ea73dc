/*
 * Shows a centred text with an optional button below it. setContent() fills both, and a click on
 * the button leaves as actionTriggered(), so the owner decides what the action does.
 */
#include "BelvaneApp/waveform/WaveformPlaceholder.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/StyledLabel.h"

#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/PlainText.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace belvane {

WaveformPlaceholder::WaveformPlaceholder(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_button(new QPushButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(metrics::controlGap);
    layout->setContentsMargins(metrics::placeholderInset, metrics::placeholderInset, metrics::placeholderInset, metrics::placeholderInset);
    // This stretch and its counterpart at the end share the spare height, which keeps text and
    // button in the vertical middle.
    layout->addStretch();
    makePlainTextLabel(m_label);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    // Clicks and drags on the text belong to the waveform below it.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyTextStyle(m_label, TextStyle::note);
    useSecondaryColour(m_label);
    layout->addWidget(m_label);
    m_button->setObjectName(QStringLiteral("analysis.retry-inline"));
    m_button->setIcon(symbolIcon(QStringLiteral("view-refresh")));
    m_button->hide();
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(m_button, &QPushButton::clicked, this, &WaveformPlaceholder::actionTriggered);
}

void WaveformPlaceholder::setContent(const QString& text, const std::optional<QString>& actionTitle)
{
    m_label->setText(text);
    // A button reads an ampersand in its text as a shortcut marker, so the title goes through
    // escapedMnemonic() first.
    m_button->setText(escapedMnemonic(actionTitle.value_or(QString())));
    // A hidden button takes no room in the layout, so without a title the text is centred alone.
    m_button->setVisible(actionTitle.has_value());
}

QString WaveformPlaceholder::text() const
{
    return m_label->text();
}

} // namespace belvane
