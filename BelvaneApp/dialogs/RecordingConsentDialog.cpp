/*
 * Assembles the question shown before a recording as one column: header, tinted statement,
 * explanation, buttons. Everything is built once in the constructor, and the request passed in
 * decides only the wording of the explanation and of the confirm button. The dialog grants nothing
 * by itself; its buttons merely accept or reject, and the opener acts on the result. The size is
 * computed last because it depends on the wrapped texts already being in the layout.
 */
#include "BelvaneApp/dialogs/RecordingConsentDialog.h"

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace belvane {

namespace {

// The statement's tinted rounded background.
class TintedPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Colours are read from the palette on each paint, so a changed palette shows with the next
    // one. Without NoPen the shape would also get an outline.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::withOpacity(theme::accent(palette()), 0.08));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// Plain text keeps characters such as < from being read as markup. Word wrap makes the label's
// height depend on its width, which the constructor relies on when it asks the column for its
// height.
QLabel* wrappedLabel(const QString& text, TextStyle style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    applyTextStyle(label, style);
    return label;
}

} // namespace

RecordingConsentDialog::RecordingConsentDialog(PendingRecordingAuthorization request, QWidget* parent)
    : QDialog(parent)
    , m_request(request)
{
    setObjectName(QStringLiteral("recording.authorization-sheet"));
    setWindowTitle(QStringLiteral("Aufnahme freischalten"));
    // The modality is set before setModal(true): on a dialog that is still non-modal, that call
    // would choose application modality and block the other windows too.
    setWindowModality(Qt::WindowModal);
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(metrics::cardGap);
    column->setContentsMargins(metrics::dialogInset, metrics::dialogInset, metrics::dialogInset, metrics::dialogInset);
    column->addWidget(makeHeader());
    column->addWidget(makeStatement());

    QLabel* explanationLabel = wrappedLabel(explanation(request), TextStyle::note, this);
    useSecondaryColour(explanationLabel);
    column->addWidget(explanationLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_confirm = new QPushButton(confirmTitle(request), this);
    // The consent is a click: Return triggers neither button.
    for (QPushButton* button : {m_cancel, m_confirm}) {
        // A QPushButton inside a QDialog is auto-default from the start, so the focused one would
        // answer Return unless this flag is cleared as well as the default flag.
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    // Starts from the button's own palette so that its other colour roles stay as they are. The
    // accent is taken once, here, unlike the panel's, which is looked up at each paint.
    QPalette prominent = m_confirm->palette();
    prominent.setColor(QPalette::Button, theme::accent(palette()));
    prominent.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
    m_confirm->setPalette(prominent);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);

    // Exactly 520 wide; the height follows the wrapped texts.
    setFixedSize(metrics::consentDialogWidth, column->totalHeightForWidth(metrics::consentDialogWidth));
}

QWidget* RecordingConsentDialog::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics::sectionGap);
    auto* symbol = new DecorativeSymbol(QStringLiteral("checkmark.shield"), metrics::largeSymbol, header);
    symbol->setColour([](const QPalette& palette) { return theme::accent(palette); });
    symbol->setBackdrop([](const QPalette& palette) { return theme::withOpacity(theme::accent(palette), 0.12); }, 48);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(metrics::hintGap);
    auto* title = new QLabel(QStringLiteral("Aufnahme freischalten"), header);
    applyTextStyle(title, TextStyle::title);
    auto* subtitle = new QLabel(QStringLiteral("Einmalige Bestätigung"), header);
    useSecondaryColour(subtitle);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    // Takes up the height left beside a taller symbol, so title and subtitle stay together at the
    // top.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return header;
}

QWidget* RecordingConsentDialog::makeStatement()
{
    auto* panel = new TintedPanel(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(metrics::statementInset, metrics::statementInset, metrics::statementInset, metrics::statementInset);
    layout->addWidget(wrappedLabel(QStringLiteral("Ich nehme nur Inhalte auf, die ich verwenden darf."), TextStyle::headline, panel));
    return panel;
}

// Puts one sentence together around a fragment: systemAudio gives "Danach wird die Auswahl der
// Audioausgabe geöffnet." Any other value gets the microphone wording.
QString RecordingConsentDialog::explanation(PendingRecordingAuthorization request)
{
    const QString fragment = request == PendingRecordingAuthorization::systemAudio
        ? QStringLiteral("die Auswahl der Audioausgabe")
        : QStringLiteral("der ausgewählte Mikrofoneingang");
    return QStringLiteral("Danach wird ") + fragment + QStringLiteral(" geöffnet. Die Bestätigung gilt für diese App-Sitzung.");
}

// Makes the same two-way choice as explanation(). A further kind of request would silently get the
// microphone texts until both methods handle it.
QString RecordingConsentDialog::confirmTitle(PendingRecordingAuthorization request)
{
    return request == PendingRecordingAuthorization::systemAudio ? QStringLiteral("Bestätigen und Systemaudio wählen")
                                                                 : QStringLiteral("Bestätigen und Mikrofon starten");
}

} // namespace belvane
