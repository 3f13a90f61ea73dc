/*
 * Builds the welcome column once and then keeps its changing parts in step with the view model.
 * The constructor stacks hero, source cards, workflow steps, consent line, loading row, error row
 * and permission summary, and refresh rewrites texts, colours, visibility and enabled states from
 * the model. Clicks leave by three ways: the file card emits a signal, the recording cards call
 * closures given by the owner, and the device choice and the retry button go straight to the
 * devices model. Answers come back as change signals that run refresh. The model is a plain
 * pointer used without a test, so it must be valid for as long as the view works with it.
 */
#include "BelvaneApp/panels/SourceWelcomeView.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/StyledLabel.h"

#include "BelvaneApp/presentation/ActivityIndicator.h"
#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/PlainText.h"
#include "BelvaneApp/presentation/ScrollingColumn.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/controls/InputSourceChoice.h"
#include "BelvaneApp/panels/PermissionSummaryView.h"
#include "BelvaneApp/dialogs/RecordingAuthorizationFlow.h"
#include "BelvaneApp/panels/RefreshOn.h"
#include "BelvaneApp/controls/SourceCardButton.h"
#include "BelvaneApp/controls/SourceCardsArea.h"
#include "BelvaneApp/controls/WorkflowStepsWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace belvane {

namespace {

// Dark enough to read as text on the light window background.
QColor consentGreen()
{
    return QColor(36, 138, 61);
}

QLabel* plainLabel(const QString& text, TextStyle style, QWidget* parent)
{
    // Plain text matters most for the error label, whose text comes from the model and must not be
    // read as markup.
    auto* label = new QLabel(text, parent);
    makePlainTextLabel(label);
    applyTextStyle(label, style);
    return label;
}

// A wrapped label in a centred column: its text's width up to `maximum` and
// the height of its lines at that width, instead of the narrow width Qt
// guesses for wrapped text.
void fitWrappedWidth(QLabel* label, int maximum)
{
    // Wrapping is switched on first, so that heightForWidth counts wrapped lines. The label's font
    // and text must be final by now, as both are measured here, and the size stays fixed until the
    // next call.
    label->setWordWrap(true);
    // With a maximum of 400, a text 250 wide gets 252 and stays on one line, while one 900 wide
    // gets 400 and wraps. The two extra pixels keep a text that just fits from breaking.
    const int width = std::min(maximum, label->fontMetrics().horizontalAdvance(label->text()) + 2);
    // An empty text has no height for a width (-1), which no size may take.
    label->setFixedSize(width, std::max(0, label->heightForWidth(width)));
}

QHBoxLayout* statusRowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics::itemGap);
    return layout;
}

} // namespace

SourceWelcomeView::SourceWelcomeView(EditorViewModel* model, std::function<void()> requestSystemAudio,
                                     std::function<void()> requestInputRecording, AccessibilitySettings accessibility,
                                     QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_requestSystemAudio(std::move(requestSystemAudio))
    , m_requestInputRecording(std::move(requestInputRecording))
{
    makeScrollingColumn(this);

    auto* content = new QWidget;
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* columnWidget = new QWidget(content);
    // In a wider window the column stops at this width and the surrounding row centres it.
    columnWidget->setMaximumWidth(metrics::welcomeColumnWidth);
    centring->addWidget(columnWidget);

    auto* column = new QVBoxLayout(columnWidget);
    column->setSpacing(metrics::welcomeGap);
    column->setContentsMargins(metrics::welcomeInset, metrics::welcomeInset, metrics::welcomeInset, metrics::welcomeInset);
    // This stretch and the equal one at the end share the spare height, so the column stands in
    // the middle vertically. When the window is too low, both shrink to nothing.
    column->addStretch(1);
    column->addWidget(makeHero(columnWidget), 0, Qt::AlignHCenter);

    m_cards = new SourceCardsArea(columnWidget);
    m_cards->setMaximumWidth(metrics::welcomeCardsWidth);
    m_fileCard = new SourceCardButton(QStringLiteral("Datei"), QStringLiteral("document-open"), QStringLiteral("source.file"), m_cards);
    m_fileCard->setDetail(QStringLiteral("MP3, M4A, WAV, AIFF oder CAF"));
    m_systemAudioCard = new SourceCardButton(QStringLiteral("Systemaudio"), QStringLiteral("audio-speakers"),
                                             QStringLiteral("source.system-audio"), m_cards);
    m_systemAudioCard->setDetail(QStringLiteral("Über die Auswahl der Audioausgabe aufnehmen"));
    // The choice writes the picked device to the model and not to the view; the card's text
    // follows through selectedInputDeviceIDChanged.
    m_inputChoice = new InputSourceChoice([model](std::uint32_t id) { model->devices().selectInputDevice(id); }, m_cards);
    // The input choice is a wrapper around a card: contrast, clicks and enabling go to its card(),
    // while the wrapper itself is what stands in the cards area.
    for (SourceCardButton* card : {m_fileCard, m_systemAudioCard, m_inputChoice->card()})
        card->setIncreasedContrast(accessibility.increasedContrast);
    m_cards->addCard(m_fileCard);
    m_cards->addCard(m_systemAudioCard);
    m_cards->addCard(m_inputChoice);
    column->addWidget(m_cards);

    column->addWidget(new WorkflowStepsWidget(columnWidget), 0, Qt::AlignHCenter);
    column->addWidget(makeConsentLine(columnWidget), 0, Qt::AlignHCenter);
    m_loadingRow = makeLoadingRow(columnWidget);
    column->addWidget(m_loadingRow, 0, Qt::AlignHCenter);
    m_errorRow = makeErrorRow(columnWidget);
    column->addWidget(m_errorRow, 0, Qt::AlignHCenter);
    column->addWidget(new PermissionSummaryView(model, columnWidget), 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The scroll area takes ownership of the content, which had no parent until now. Its layout is
    // complete at this point, as setWidget expects.
    setWidget(content);

    connect(m_fileCard, &SourceCardButton::clicked, this, &SourceWelcomeView::fileRequested);
    // Both closures are called without a test, so the owner has to pass callable ones.
    connect(m_systemAudioCard, &SourceCardButton::clicked, this, [this] { m_requestSystemAudio(); });
    connect(m_inputChoice->card(), &SourceCardButton::clicked, this, [this] { m_requestInputRecording(); });

    // The signals belong to three different objects; refreshOn finds the sender for each from the
    // signal's class. A new value read in refresh needs its change signal added here.
    refreshOn(model, this, [this] { refresh(); }, &DevicesModel::isLoadingInputDevicesChanged,
              &DevicesModel::inputDeviceErrorMessageChanged, &DevicesModel::inputDevicesChanged,
              &DevicesModel::selectedInputDeviceIDChanged, &RecordingModel::isContentAuthorizedChanged,
              &EditorViewModel::availabilityChanged);
    // Must come last: refresh uses the cards, the consent line and both status rows without
    // testing them for null.
    refresh();
}

QWidget* SourceWelcomeView::makeHero(QWidget* parent)
{
    // Nothing in the hero changes later, so its parts are not kept in members.
    auto* hero = new QWidget(parent);
    hero->setObjectName(QStringLiteral("welcome.hero"));
    auto* layout = new QVBoxLayout(hero);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics::stackGap);
    auto* symbol = new DecorativeSymbol(QStringLiteral("waveform.path.ecg"), metrics::heroSymbol, hero);
    symbol->keepOriginalColours();
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    QLabel* headline = plainLabel(QStringLiteral("Dein Ton. Genau der richtige Moment."), TextStyle::title, hero);
    headline->setAlignment(Qt::AlignHCenter);
    layout->addWidget(headline, 0, Qt::AlignHCenter);
    QLabel* subtitle = plainLabel(
        QStringLiteral("Wähle eine lokale Quelle. Belvane führt dich danach in drei klaren Schritten zum Export."),
        TextStyle::body, hero);
    subtitle->setAlignment(Qt::AlignHCenter);
    // Called after plainLabel has applied the text style, because the width is measured in the
    // label's current font.
    fitWrappedWidth(subtitle, metrics::welcomeSubtitleWidth);
    useSecondaryColour(subtitle);
    layout->addWidget(subtitle, 0, Qt::AlignHCenter);
    return hero;
}

QWidget* SourceWelcomeView::makeConsentLine(QWidget* parent)
{
    // Symbol, text and line are kept in members, since the wording, colour and accessible name
    // depend on the consent and are filled in by refresh.
    m_consentLine = new QWidget(parent);
    m_consentLine->setObjectName(QStringLiteral("content-authorization-status"));
    auto* layout = new QHBoxLayout(m_consentLine);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics::symbolGap);
    m_consentSymbol = new DecorativeSymbol(QStringLiteral("checkmark.shield"), metrics::regularSymbol, m_consentLine);
    m_consentText = plainLabel(QString(), TextStyle::note, m_consentLine);
    layout->addWidget(m_consentSymbol);
    layout->addWidget(m_consentText, 1);
    return m_consentLine;
}

QWidget* SourceWelcomeView::makeLoadingRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("source.input-loading"));
    QHBoxLayout* layout = statusRowLayout(row);
    layout->addWidget(new ActivityIndicator(metrics::tinySymbol, row));
    QLabel* text = plainLabel(QStringLiteral("Audioeingänge werden geladen …"), TextStyle::caption, row);
    useSecondaryColour(text);
    layout->addWidget(text);
    return row;
}

QWidget* SourceWelcomeView::makeErrorRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("source.input-error"));
    QHBoxLayout* layout = statusRowLayout(row);
    auto* symbol = new DecorativeSymbol(QStringLiteral("dialog-warning"), metrics::smallSymbol, row);
    symbol->setColour([](const QPalette& palette) { return theme::secondary(palette); });
    layout->addWidget(symbol);
    // Starts empty; refresh puts the model's message here and fits the size to it.
    m_errorText = plainLabel(QString(), TextStyle::caption, row);
    useSecondaryColour(m_errorText);
    layout->addWidget(m_errorText, 1);
    auto* retry = new QPushButton(QStringLiteral("Erneut versuchen"), row);
    retry->setAutoDefault(false);
    applyTextStyle(retry, TextStyle::caption);
    layout->addWidget(retry);
    // The retry only starts a new load. The row reacts when the loading and error signals arrive,
    // not to the click itself.
    connect(retry, &QPushButton::clicked, &m_model->devices(), &DevicesModel::refreshInputDevices);
    return row;
}

QString SourceWelcomeView::deviceDetail(const EditorViewModel& model)
{
    // The cases are asked in order: a running load wins over an error message, and an error wins
    // over whatever list and selection are still held.
    if (model.devices().isLoadingInputDevices())
        return QStringLiteral("Audioeingänge werden geladen …");
    if (model.devices().inputDeviceErrorMessage())
        return QStringLiteral("Audioeingänge nicht verfügbar");
    const InputDeviceList& devices = model.devices().inputDevices();
    const std::optional<std::uint32_t> id = model.devices().selectedInputDeviceID();
    // Without a selected id nothing matches. With devices 3 and 7, a selection of 7 gives that
    // device's name, while a selection of 9, no longer in the list, ends in the same fallback as
    // an empty list.
    const auto device = std::find_if(devices.begin(), devices.end(),
                                     [&](const AudioInputDevice& candidate) { return id && candidate.id == *id; });
    return device == devices.end() ? QStringLiteral("Kein Audioeingang gefunden") : device->name;
}

QString SourceWelcomeView::consentText(bool authorized)
{
    return authorized ? QStringLiteral("Aufnahmehinweis für diese App-Sitzung bestätigt")
                      : QStringLiteral("Vor der ersten Aufnahme bestätigst du einmal, dass du den Inhalt verwenden darfst.");
}

void SourceWelcomeView::refresh()
{
    const EditorViewModel& model = *m_model;
    m_fileCard->setEnabled(model.availability(ProjectOperation::importFile).isAvailable());
    // One answer serves both recording cards, so they are enabled and disabled together. Importing
    // a file has its own availability and may stay possible when recording is not.
    const bool recordingAllowed = RecordingAuthorizationFlow::mayRequest(model);
    m_systemAudioCard->setEnabled(recordingAllowed);
    m_inputChoice->card()->setEnabled(recordingAllowed);
    m_inputChoice->card()->setDetail(deviceDetail(model));
    m_inputChoice->setDevices(model.devices().inputDevices());

    const bool authorized = model.recording().isContentAuthorized();
    m_consentText->setText(consentText(authorized));
    m_consentLine->setAccessibleName(consentText(authorized));
    m_consentSymbol->setSymbol(authorized ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("checkmark.shield"));
    // Both branches are converted to the same function type, as a lambda and a function pointer
    // have no common type here. The confirmed green is fixed; the other colour depends on the
    // palette.
    const DecorativeSymbol::Colour colour = authorized ? DecorativeSymbol::Colour([](const QPalette&) { return consentGreen(); })
                                                       : DecorativeSymbol::Colour(&theme::secondary);
    m_consentSymbol->setColour(colour);
    // The symbol keeps the function, while the text gets the colour it yields for the present
    // palette.
    setForeground(m_consentText, colour(palette()));

    m_loadingRow->setVisible(model.devices().isLoadingInputDevices());
    // An error waits until loading is over, so the loading row and the error row are never visible
    // together. During a retry, a message still held by the model stays hidden.
    const bool failed = !model.devices().isLoadingInputDevices() && model.devices().inputDeviceErrorMessage();
    m_errorRow->setVisible(failed);
    // The message is read only when failed has shown that there is one.
    m_errorText->setText(failed ? *model.devices().inputDeviceErrorMessage() : QString());
    // Has to follow setText, because it measures the new text. For an empty text it sets a size of
    // 2 by 0.
    fitWrappedWidth(m_errorText, metrics::welcomeErrorWidth);
}

} // namespace belvane
