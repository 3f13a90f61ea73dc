/*
 * Shows the editor's state in one row and rewrites the whole row whenever a model signal arrives.
 * The constructor creates the widgets, connects the buttons straight to the model and calls
 * refresh() once, so the row is filled before the first signal. refresh() only reads the model; a
 * click changes the display only after the model has reported a change. title() and subtitle()
 * depend on nothing but the model passed in and test its states in a fixed order, where the first
 * match wins.
 */
#include "BelvaneApp/panels/DocumentHeaderView.h"

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/ElidingLabel.h"
#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/PercentProgressBar.h"
#include "BelvaneApp/presentation/PlainText.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/presentation/TimeText.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/controls/PrivacyBadge.h"
#include "BelvaneApp/panels/RefreshOn.h"
#include "BelvaneCore/domain/RecordingSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace belvane {

namespace {

// The longest a recording may run, as the subtitle states it (" / 15:00").
QString recordingLimitText()
{
    // Taken from the session's own limit, so the maximum in the subtitle follows that constant.
    return QStringLiteral(" / ") + formatTime(RecordingSession::longestDuration, false);
}

// The text is never drawn, but it doubles as the accessible name, which an icon alone would lack.
// The icon's colour is read from the parent's palette once, at creation, so the parent must not be
// null.
QToolButton* iconOnlyButton(const QString& text, const QString& symbol, const QString& tooltip, const QString& name,
                            QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAccessibleName(text);
    button->setToolTip(tooltip);
    button->setIcon(symbolIcon(symbol, parent->palette().color(QPalette::ButtonText)));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// Empty in two cases: no device is selected, or the selected id is not in the current list, for
// example id 7 while the list holds 3 and 5. title() treats both alike.
QString selectedDeviceName(const EditorViewModel& model)
{
    const std::optional<std::uint32_t> id = model.devices().selectedInputDeviceID();
    if (!id)
        return {};
    const InputDeviceList& devices = model.devices().inputDevices();
    const auto device = std::find_if(devices.begin(), devices.end(), [&](const AudioInputDevice& d) { return d.id == *id; });
    return device == devices.end() ? QString() : device->name;
}

} // namespace

// The model must not be null and must outlive the header: it is dereferenced here and kept as a
// plain pointer that refresh() uses without a test.
DocumentHeaderView::DocumentHeaderView(EditorViewModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* row = new QHBoxLayout(this);
    row->setSpacing(metrics::groupGap);
    row->setContentsMargins(metrics::panelInset, metrics::panelInsetY, metrics::panelInset, metrics::panelInsetY);

    m_back = new QPushButton(symbolIcon(QStringLiteral("go-previous"), palette().color(QPalette::ButtonText)),
                             QStringLiteral("Zum Start"), this);
    m_back->setObjectName(QStringLiteral("navigation.start"));
    m_back->setToolTip(QStringLiteral("Projekt schließen und eine neue Audioquelle wählen"));
    m_back->setAutoDefault(false);
    row->addWidget(m_back);

    m_stateIcon = new DecorativeSymbol(QStringLiteral("waveform"), metrics::sectionSymbol, this);
    row->addWidget(m_stateIcon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(metrics::lineGap);
    m_title = new ElidingLabel(this);
    applyTextStyle(m_title, TextStyle::headline);
    m_subtitle = new QLabel(this);
    makePlainTextLabel(m_subtitle);
    m_subtitle->setWordWrap(true);
    applyTextStyle(m_subtitle, TextStyle::caption);
    useSecondaryColour(m_subtitle);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The stretch factor gives the texts all spare width, which pushes the badge, the analysis
    // controls and the duration to the far end.
    row->addLayout(texts, 1);

    m_badge = new PrivacyBadge(this);
    row->addWidget(m_badge);

    // Progress, cancel and retry sit side by side in the row, but hidden widgets take no space in
    // a layout. refresh() shows either the first two, or the retry alone, or none of them.
    m_progress = new PercentProgressBar(this);
    m_progress->setFixedSize(metrics::analysisProgressSize);
    m_progress->setAccessibleName(QStringLiteral("Wellenform wird analysiert"));
    row->addWidget(m_progress);
    m_cancelAnalysis = iconOnlyButton(QStringLiteral("Analyse abbrechen"), QStringLiteral("process-stop"),
                                      QStringLiteral("Wellenformanalyse abbrechen"), QStringLiteral("analysis.cancel"), this);
    m_cancelAnalysis->setAutoRaise(true);
    row->addWidget(m_cancelAnalysis);
    m_retryAnalysis = iconOnlyButton(QStringLiteral("Wellenform erneut analysieren"), QStringLiteral("view-refresh"),
                                     QString(), QStringLiteral("analysis.retry"), this);
    row->addWidget(m_retryAnalysis);

    m_duration = new QLabel(this);
    makePlainTextLabel(m_duration);
    applyTextStyle(m_duration, TextStyle::monospacedNote);
    row->addWidget(m_duration);

    connect(m_back, &QPushButton::clicked, model, &EditorViewModel::requestClearProject);
    connect(m_cancelAnalysis, &QToolButton::clicked, &model->analysis(), &AnalysisModel::cancelAnalysis);
    connect(m_retryAnalysis, &QToolButton::clicked, &model->analysis(), &AnalysisModel::retryAnalysis);

    // Each model value that refresh() reads needs its signal in this list, otherwise the row keeps
    // showing an old value. The device signals are here because title() shows the selected
    // device's name.
    refreshOn(model, this, [this] { refresh(); }, &ProjectModel::documentChanged, &RecordingModel::recordingStateChanged,
              &RecordingModel::recordingElapsedChanged, &AnalysisModel::isAnalyzingChanged,
              &AnalysisModel::analysisProgressChanged, &AnalysisModel::analysisErrorMessageChanged,
              &DevicesModel::inputDevicesChanged, &DevicesModel::selectedInputDeviceIDChanged,
              &EditorViewModel::isRecordingInTransitionChanged, &EditorViewModel::availabilityChanged);
    refresh();
}

// An open document wins over an active source, so its name is shown even if a recording is under
// way. Without either, the app's name stands in.
QString DocumentHeaderView::title(const EditorViewModel& model)
{
    if (model.project().document())
        return model.project().document()->displayName();
    const std::optional<AudioSource> source = model.recording().recordingState().activeSource();
    if (!source)
        return QStringLiteral("Belvane");
    switch (source->kind()) {
    case AudioSourceKind::systemAudio:
        return QStringLiteral("Systemaudioaufnahme");
    case AudioSourceKind::inputDevice: {
        // The name is looked up at the moment of the call, so a device that leaves the list during
        // its recording turns the title into the general "Audioaufnahme".
        const QString name = selectedDeviceName(model);
        return name.isEmpty() ? QStringLiteral("Audioaufnahme") : name;
    }
    case AudioSourceKind::file:
        // A file source gets no title of its own here; it leaves the switch and ends at the app's
        // name.
        break;
    }
    return QStringLiteral("Belvane");
}

// The order of the tests is the precedence. A running recording comes before a transition, and a
// running analysis before an error message, so a message left from an earlier attempt does not
// show during a retry. The missing document is tested late: with no document and an error message
// present, the error is shown, not "Bereit".
QString DocumentHeaderView::subtitle(const EditorViewModel& model)
{
    if (model.recording().recordingState().is<RecordingState::Recording>())
        return QStringLiteral("Aufnahme · ") + formatTime(model.recording().recordingElapsed(), false) + recordingLimitText();
    if (model.isRecordingInTransition())
        return QStringLiteral("Quelle wird über das System vorbereitet …");
    if (model.analysis().isAnalyzing())
        return QStringLiteral("Wellenform wird vorbereitet …");
    if (model.analysis().analysisErrorMessage())
        return QStringLiteral("Wellenform nicht verfügbar · Erneut versuchen");
    if (!model.project().document())
        return QStringLiteral("Bereit");
    return QStringLiteral("Nicht-destruktive Bearbeitung · Original bleibt unverändert");
}

// Sets every changeable part of the row from the model and relies on nothing from the previous
// call, so it may run at any time and any number of times.
void DocumentHeaderView::refresh()
{
    const EditorViewModel& model = *m_model;
    m_back->setEnabled(model.availability(ProjectOperation::clearProject).isAvailable());

    const bool recording = model.recording().recordingState().is<RecordingState::Recording>();
    m_stateIcon->setSymbol(recording ? QStringLiteral("media-record") : QStringLiteral("waveform"));
    if (recording)
        m_stateIcon->setColour([](const QPalette&) { return theme::recordRed(); });
    else
        m_stateIcon->setColour([](const QPalette& palette) { return theme::accent(palette); });

    // The full text must be set first, because the accessible name and the tooltip below read it
    // back from the label.
    m_title->setFullText(title(model));
    // Screen readers and the tooltip get the whole name, however it is cut.
    m_title->setAccessibleName(m_title->fullText());
    setPlainToolTip(m_title, m_title->fullText());
    m_subtitle->setText(subtitle(model));

    const bool analysing = model.analysis().isAnalyzing();
    m_progress->setVisible(analysing);
    // The fraction is set even while the bar is hidden, so the bar does not appear with a value
    // from an earlier analysis.
    m_progress->setFraction(model.analysis().analysisProgress());
    m_cancelAnalysis->setVisible(analysing);
    // Follows the subtitle's precedence: with an error message present and an analysis running,
    // progress and cancel show and the retry stays hidden.
    const bool failed = !analysing && model.analysis().analysisErrorMessage();
    m_retryAnalysis->setVisible(failed);
    // The message is dereferenced only when failed is true, which implies that it holds a value.
    // Otherwise the tooltip is emptied, so an old error does not linger.
    setPlainToolTip(m_retryAnalysis, failed ? QStringLiteral("Analyse fehlgeschlagen: ") + *model.analysis().analysisErrorMessage()
                                                  + QStringLiteral(". Erneut versuchen")
                                            : QString());

    const std::optional<AudioDocument>& document = model.project().document();
    // Without a document the label is hidden and both of its texts are emptied, so neither the eye
    // nor a screen reader meets the previous document's length.
    m_duration->setVisible(document.has_value());
    m_duration->setText(document ? formatTime(document->duration(), false) : QString());
    m_duration->setAccessibleName(document ? QStringLiteral("Gesamtdauer ") + spokenDuration(document->duration()) : QString());
}

} // namespace belvane
