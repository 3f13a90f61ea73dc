/*
 * Binds the view model and the scrolling detail waveform in both directions: model signals refresh
 * the content, zoom, placeholder and focus policy, while gestures and arrow keys become seeks and
 * selection changes on the model. Navigation goes through request(), which either sets the scroll
 * bar at once or stores a target that performPendingRequest() glides to on the next event-loop
 * turn. The zoom lives in the project model and reaches the detail area through zoomChanged, so
 * zooming code sets the model first and requests the scroll afterwards. A new document gets its
 * first view from a pending rule that waits until the panel is visible and has a width.
 */
#include "BelvaneApp/waveform/WaveformEditorView.h"

#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/waveform/WaveformContentView.h"
#include "BelvaneApp/waveform/WaveformDetailArea.h"
#include "BelvaneApp/waveform/WaveformFocusBorder.h"
#include "BelvaneApp/presentation/Metrics.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <variant>

namespace belvane {

namespace {

constexpr int kScrollDurationMs = 160;
// Seconds. A document of exactly this length still opens whole; a longer one opens fitted to its
// selection.
constexpr double kWholeFileLimit = 90;
// Slightly above 1, so a zoom that is 1 apart from rounding error does not count as zoomed in.
constexpr double kZoomedIn = 1.001;
constexpr double kShortest = TimeSelection::minimumDuration;
constexpr double kLongest = TimeSelection::maximumDuration;

// The second control point shares the end point's y of 1, so the curve is flat there and a glide
// comes to rest without a jolt.
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

// The animation takes its scroll bar from m_detail, so m_detail must stay declared before
// m_scrollAnimation in the class; members are initialised in declaration order, whatever the order
// here.
WaveformEditorView::WaveformEditorView(EditorViewModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_detail(new WaveformDetailArea(this))
    , m_layout(new QVBoxLayout(this))
    , m_scrollAnimation(new QPropertyAnimation(m_detail->horizontalScrollBar(), "value", this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(metrics::controlGap);
    m_layout->addWidget(m_detail, 1);
    m_scrollAnimation->setDuration(kScrollDurationMs);
    m_scrollAnimation->setEasingCurve(easeOut());
    // Taken before the signals are connected, so the first state signal counts as a change only if
    // recording really started or stopped since.
    m_wasRecording = isRecording();
    // zoomChanged reports only later changes, so the zoom the project already has is applied by
    // hand.
    m_detail->setZoom(m_model->project().zoom());
    connectContent();
    connectModel();
    refreshContent();
    refreshPlaceholder();
    refreshFocusPolicy();
}

WaveformEditorView::~WaveformEditorView() = default;

void WaveformEditorView::connectContent()
{
    WaveformContentView* content = m_detail->content();
    WaveformContentCallbacks callbacks;
    callbacks.onMoveStart = [this](double time) { moveSelectionStart(time); };
    callbacks.onMoveEnd = [this](double time) { moveSelectionEnd(time); };
    callbacks.onSetSelection = [this](double start, double end) { return m_model->setSelection(start, end); };
    callbacks.onSelectBoundary = [this](SelectionBoundary boundary) { selectBoundary(boundary); };
    callbacks.onSeek = [this](double time) { m_model->preview().seek(time); };
    callbacks.onDragPosition = [this](double time) { autoScroll(time); };
    callbacks.onDragEnded = [this] { endDragAutoScroll(); };
    content->setCallbacks(std::move(callbacks));
    connect(content, &WaveformContentView::placeholderActionTriggered, &m_model->analysis(), &AnalysisModel::retryAnalysis);
    m_detail->setKeyHandler([this](int key, Qt::KeyboardModifiers modifiers) { return handleArrowKey(key, modifiers); });
    // A layout change may bring the first usable width, so a document rule that is still waiting
    // gets another try here.
    connect(m_detail, &WaveformDetailArea::geometryChanged, this, [this] {
        scheduleDocumentRule();
        emit viewStateChanged();
    });
}

void WaveformEditorView::connectModel()
{
    EditorViewModel* model = m_model;
    const auto refresh = [this] { refreshContent(); };
    connect(&model->project(), &ProjectModel::documentChanged, this, [this](const std::optional<AudioDocument>& document) {
        const std::optional<QUuid> id = document ? std::optional(document->id()) : std::nullopt;
        // The id separates another document from a change to the one on show, which keeps its zoom
        // and place. m_shownDocumentID is updated only when documentDidChange() has run its rule,
        // so signals before that still count as new.
        if (id != m_shownDocumentID) {
            m_documentRulePending = true;
            showStartOfNewDocument();
        }
        refreshContent();
        scheduleDocumentRule();
    });
    connect(&model->analysis(), &AnalysisModel::envelopeChanged, this, refresh);
    connect(&model->recording(), &RecordingModel::liveSamplesChanged, this, refresh);
    connect(&model->project(), &ProjectModel::waveformRevisionChanged, this, refresh);
    connect(&model->recording(), &RecordingModel::recordingElapsedChanged, this, refresh);
    connect(&model->project(), &ProjectModel::selectionChanged, this, [this] {
        refreshContent();
        keepActiveBoundaryVisible();
    });
    connect(&model->preview(), &PreviewModel::playheadChanged, this, [this] {
        refreshContent();
        followPlayhead();
    });
    connect(&model->project(), &ProjectModel::zoomChanged, this, [this](double zoom) {
        m_detail->setZoom(zoom);
        emit viewStateChanged();
    });
    connect(&model->recording(), &RecordingModel::recordingStateChanged, this, [this] {
        const bool recording = isRecording();
        refreshContent();
        refreshPlaceholder();
        refreshFocusPolicy();
        // The state signal also covers changes that neither enter nor leave recording. Only a real
        // crossing resets the view.
        if (recording != m_wasRecording) {
            m_wasRecording = recording;
            recordingDidChange(recording);
        }
    });
    // The content reads the samples in place; they go with the view model.
    connect(model, &QObject::destroyed, this, [this] { m_detail->content()->setWaveform(nullptr, 0, 0); });
    connect(&model->analysis(), &AnalysisModel::isAnalyzingChanged, this, [this] { refreshPlaceholder(); });
    connect(&model->analysis(), &AnalysisModel::analysisErrorMessageChanged, this, [this] { refreshPlaceholder(); });
}

bool WaveformEditorView::isRecording() const
{
    return std::holds_alternative<RecordingState::Recording>(m_model->recording().recordingState().value);
}

const std::vector<WaveformSample>& WaveformEditorView::displayedSamples() const
{
    return isRecording() ? m_model->recording().liveSamples() : m_model->analysis().envelope().samples();
}

double WaveformEditorView::displayedDuration() const
{
    if (isRecording()) {
        const double elapsed = m_model->recording().recordingElapsed();
        // The time line is at least 1 s long, so it never has zero length early in a recording. At
        // 0.3 s elapsed this gives 1.0, while coverageDuration() gives 0.3 for the same moment.
        return std::isnan(elapsed) ? 1.0 : std::max(1.0, elapsed);
    }
    const auto& document = m_model->project().document();
    return document ? document->duration() : 1.0;
}

double WaveformEditorView::coverageDuration() const
{
    if (isRecording()) {
        const double elapsed = m_model->recording().recordingElapsed();
        return std::isnan(elapsed) ? 0.0 : std::max(0.0, elapsed);
    }
    const double envelopeDuration = m_model->analysis().envelope().duration();
    // Samples cannot cover more than the time line: an 8 s envelope of a 10 s document covers 8 s,
    // a 12 s one covers 10 s. A NaN or negative envelope length fails the comparison and counts as
    // 0.
    return std::min(displayedDuration(), envelopeDuration >= 0 ? envelopeDuration : 0.0);
}

double WaveformEditorView::zoom() const
{
    return m_model->project().zoom();
}

double WaveformEditorView::maxZoom() const
{
    return waveformNavigation::maxZoom(displayedDuration());
}

double WaveformEditorView::scrollOffset() const
{
    return m_detail->scrollOffset();
}

double WaveformEditorView::viewportWidth() const
{
    return m_detail->viewportWidth();
}

TimeRange WaveformEditorView::visibleRange() const
{
    return waveformNavigation::visibleRange(m_detail->contentWidth(), scrollOffset(), viewportWidth(), zoom(),
                                            displayedDuration());
}

double WaveformEditorView::visibleStart() const
{
    return visibleRange().start;
}

double WaveformEditorView::visibleEnd() const
{
    return visibleRange().end;
}

// A replaced row is taken out of the layout and hidden but not deleted; it keeps its parent.
// m_bottomRow is a QPointer, so a row destroyed elsewhere reads as null and is not touched.
// Passing null leaves the panel without a row.
void WaveformEditorView::setBottomRow(QWidget* row)
{
    if (row == m_bottomRow)
        return;
    if (m_bottomRow) {
        m_layout->removeWidget(m_bottomRow);
        m_bottomRow->hide();
    }
    m_bottomRow = row;
    if (row)
        m_layout->addWidget(row, 0);
}

void WaveformEditorView::setDetailHeights(int minimum, int ideal)
{
    m_detail->setDetailHeights(minimum, ideal);
}

void WaveformEditorView::setAccessibilitySettings(AccessibilitySettings settings)
{
    m_detail->focusBorder()->setAccessibilitySettings(settings);
}

void WaveformEditorView::refreshContent()
{
    WaveformContentView* content = m_detail->content();
    const bool recording = isRecording();
    const double duration = displayedDuration();
    // The content is given an address, so displayedSamples() has to return a reference to the
    // model's own vector; a pointer to a returned copy would dangle after this statement.
    content->setWaveform(&displayedSamples(), m_model->project().waveformRevision(), coverageDuration());
    content->setTimeline(duration, recording ? std::nullopt : m_model->project().selection(), m_model->preview().playhead());
    // Playhead and sample updates pass through here often; the comparison keeps viewStateChanged
    // for those that alter the length of the time line.
    if (duration != m_lastDuration) {
        m_lastDuration = duration;
        emit viewStateChanged();
    }
}

// The order of the checks is the priority: a recording comes before any analysis state, and a
// running analysis before an error message. The last text applies when none of them holds.
QString WaveformEditorView::placeholderText() const
{
    if (isRecording())
        return QStringLiteral("Wellenform wird während der Aufnahme aufgebaut …");
    if (m_model->analysis().isAnalyzing())
        return QStringLiteral("Wellenform wird analysiert …");
    if (const auto& message = m_model->analysis().analysisErrorMessage())
        return QStringLiteral("Wellenform konnte nicht erstellt werden. ") + *message;
    return QStringLiteral("Für diese Datei ist noch keine Wellenform verfügbar.");
}

// The action title exists only with an error message. A click on it comes back as
// placeholderActionTriggered, which connectContent() ties to retryAnalysis().
void WaveformEditorView::refreshPlaceholder()
{
    const std::optional<QString> action = m_model->analysis().analysisErrorMessage()
                                              ? std::optional(QStringLiteral("Erneut analysieren"))
                                              : std::nullopt;
    m_detail->content()->setPlaceholder(placeholderText(), action);
}

void WaveformEditorView::refreshFocusPolicy()
{
    if (isRecording()) {
        m_detail->setFocusPolicy(Qt::NoFocus);
        // A changed policy does not take focus from a widget that already has it, so it is cleared
        // explicitly; otherwise arrow keys would still arrive during a recording.
        m_detail->clearFocus();
        return;
    }
    m_detail->setFocusPolicy(Qt::StrongFocus);
}

// The 0 without a selection is only a fallback: setZoom() and keepActiveBoundaryVisible() check
// for a selection before they call this.
double WaveformEditorView::activeBoundaryTime() const
{
    const auto& selection = m_model->project().selection();
    if (!selection)
        return 0;
    return m_model->project().activeBoundary() == SelectionBoundary::end ? selection->end() : selection->start();
}

// Scrolls to a time, limited to the displayed duration: with 10 s on show, 12 becomes 10 and NaN
// becomes 0. A newer request replaces the stored one, so the last caller in a turn wins. Callers
// that also change the zoom must do so first, because the bar value depends on the content width.
void WaveformEditorView::request(double time, WaveformScrollTarget target, Motion motion)
{
    const double duration = displayedDuration();
    const double clamped = std::min(duration, std::max(0.0, std::isnan(time) ? 0.0 : time));
    m_request = NavigationRequest{QUuid::createUuid(), clamped, target};
    if (motion == Motion::jump) {
        // The zoom that came before is laid out already; no frame shows the old place.
        m_scrollAnimation->stop();
        m_detail->horizontalScrollBar()->setValue(waveformNavigation::scrollValue(
            target, clamped, m_detail->contentWidth(), m_detail->viewportWidth(), duration));
        // Nothing is left to perform, and the timer of an older glide finds no request to act on.
        m_request.reset();
        return;
    }
    const QUuid id = m_request->id;
    // After the relayout the same change caused, so the scroll sees the new content width.
    QTimer::singleShot(0, this, [this, id] {
        // Every glide queues its own timer. Only the one whose id still matches scrolls; a request
        // that was replaced or dropped in the meantime ends here.
        if (m_request && m_request->id == id)
            performPendingRequest();
    });
}

// Needs m_request to be set, which the timer checks. The bar value is worked out here rather than
// in request(), so it uses the widths in force now.
void WaveformEditorView::performPendingRequest()
{
    const int value = waveformNavigation::scrollValue(m_request->target, m_request->time, m_detail->contentWidth(),
                                                      m_detail->viewportWidth(), displayedDuration());
    m_scrollAnimation->stop();
    QScrollBar* bar = m_detail->horizontalScrollBar();
    // A hidden panel has no motion to show, and a bar already in place needs none, so the value is
    // set without an animation.
    if (!isVisible() || bar->value() == value) {
        bar->setValue(value);
        return;
    }
    // Starting from the current value lets a new glide take over from a stopped one: halted at 300
    // on the way to 500, the bar moves on from 300 to a new target of 800.
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(value);
    m_scrollAnimation->start();
}

void WaveformEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A rule that came due while the panel was hidden returned without effect, so showing the
    // panel schedules it again.
    scheduleDocumentRule();
}

void WaveformEditorView::scheduleDocumentRule()
{
    // On the next turn: the selection that comes with a new document, and the
    // final width of a page shown in the same change, are in place by then.
    if (m_documentRulePending)
        QTimer::singleShot(0, this, [this] { documentDidChange(); });
}

void WaveformEditorView::documentDidChange()
{
    // Several timers can be queued for one document. The first that finds the panel ready clears
    // the flag, and the others stop here.
    if (!m_documentRulePending)
        return;
    // The first real width arrives with the first layout; until then the rule waits.
    if (!isVisible() || m_detail->viewport()->width() <= 1)
        return;
    // Cleared before the jump, because the zoom change below can raise geometryChanged, which
    // would otherwise schedule the rule again.
    m_documentRulePending = false;
    const auto& document = m_model->project().document();
    // No document is recorded as well, as an empty id, so the next one opened counts as new.
    m_shownDocumentID = document ? std::optional(document->id()) : std::nullopt;
    if (!document)
        return;
    const double duration = displayedDuration();
    if (duration <= kWholeFileLimit)
        showEntireFileWith(Motion::jump);
    else
        fitSelectionWith(Motion::jump);
}

void WaveformEditorView::showStartOfNewDocument()
{
    // Until the document's own zoom is set, its start shows, never the old document's place.
    m_scrollAnimation->stop();
    // Drops a glide still waiting for its timer; its time belongs to the old document.
    m_request.reset();
    m_detail->horizontalScrollBar()->setValue(0);
}

// Only the start of a recording resets the view; its end leaves zoom and scroll as they are.
void WaveformEditorView::recordingDidChange(bool recording)
{
    if (!recording)
        return;
    m_scrollAnimation->stop();
    m_detail->horizontalScrollBar()->setValue(0);
    m_lastDragAutoScrollDestination.reset();
    showEntireFile();
}

// Moves the view in steps: nothing happens while the playhead is visible, and once it has left, it
// is centred. With 10 to 20 s visible, a playhead at 20.1 s brings up about 15.1 to 25.1 s, which
// then lasts until 25.1 s.
void WaveformEditorView::followPlayhead()
{
    if (!m_model->preview().isPlaying() || isRecording())
        return;
    const double playhead = m_model->preview().playhead();
    if (!visibleRange().contains(playhead))
        request(playhead, WaveformScrollTarget::navigation);
}

void WaveformEditorView::keepActiveBoundaryVisible()
{
    if (!m_model->project().selection() || isRecording())
        return;
    const double time = activeBoundaryTime();
    if (!visibleRange().contains(time))
        request(time, WaveformScrollTarget::navigation);
}

void WaveformEditorView::showEntireFile()
{
    showEntireFileWith(Motion::glide);
}

void WaveformEditorView::showEntireFileWith(Motion motion)
{
    m_model->project().setZoom(1.0);
    request(0, WaveformScrollTarget::start, motion);
}

void WaveformEditorView::fitSelection()
{
    fitSelectionWith(Motion::glide);
}

// Sets the zoom from the selection's length and then centres its midpoint: a selection from 40 to
// 50 s is centred on 45 s. Without a selection, neither zoom nor scroll changes.
void WaveformEditorView::fitSelectionWith(Motion motion)
{
    const auto& selection = m_model->project().selection();
    if (!selection)
        return;
    const double length = selection->end() - selection->start();
    m_model->project().setZoom(waveformNavigation::fitZoom(displayedDuration(), length));
    request((selection->start() + selection->end()) / 2, WaveformScrollTarget::navigation, motion);
}

void WaveformEditorView::setZoom(double wanted)
{
    const double duration = displayedDuration();
    // The anchor must be found before the model's zoom changes, since centreTime() needs the old
    // zoom together with the old offset.
    double anchor = 0;
    if (m_model->preview().isPlaying() || m_model->preview().isPlaybackPaused())
        anchor = m_model->preview().playhead();
    else if (m_model->project().selection())
        anchor = activeBoundaryTime();
    else
        anchor = waveformNavigation::centreTime(duration, scrollOffset(), viewportWidth(), zoom());
    // The limit depends on the length: 300 s allow a zoom of 300 / 30 × 2 = 20, so a wanted 50
    // becomes 20.
    m_model->project().setZoom(waveformNavigation::clampZoom(wanted, duration));
    request(anchor, WaveformScrollTarget::navigation);
}

void WaveformEditorView::navigateFromOverview(double time)
{
    m_model->preview().seek(time);
    // Requested explicitly, because followPlayhead() scrolls only during playback and only when
    // the playhead is out of view.
    request(time, WaveformScrollTarget::navigation);
}

void WaveformEditorView::autoScroll(double time)
{
    if (!(zoom() > kZoomedIn))
        return;
    const TimeRange visible = visibleRange();
    const auto destination = waveformNavigation::autoScrollDestination(time, visible, displayedDuration());
    if (!destination)
        return;
    // Drag positions keep arriving while the pointer stays near an edge. Without this comparison
    // each one would request a new scroll and restart the glide.
    if (m_lastDragAutoScrollDestination
        && !waveformNavigation::isNewAutoScrollDestination(*destination, *m_lastDragAutoScrollDestination, visible))
        return;
    m_lastDragAutoScrollDestination = destination;
    request(*destination, WaveformScrollTarget::navigation);
}

void WaveformEditorView::endDragAutoScroll()
{
    // Forgetting the destination lets the next drag scroll at once, even towards the same place.
    m_lastDragAutoScrollDestination.reset();
}

// The dragged edge wins over the length limit: the start stops kShortest before the end, and if
// the selection grows beyond kLongest, the end follows. With a kLongest of, say, 30 s and the end
// at 50 s, dragging the start to 10 s pulls the end to 40 s.
void WaveformEditorView::moveSelectionStart(double time)
{
    const auto& current = m_model->project().selection();
    if (!current)
        return;
    const double start = std::min(current->end() - kShortest, std::max(0.0, time));
    const double end = current->end() - start > kLongest ? start + kLongest : current->end();
    m_model->applySelection(current->withUncheckedBounds(start, end), QStringLiteral("Auswahlbeginn ändern"), true);
}

// The mirror of moveSelectionStart(): the end stays within the source, and the start follows when
// the length passes kLongest. With the same 30 s and the start at 10 s, dragging the end to 50 s
// moves the start to 20 s.
void WaveformEditorView::moveSelectionEnd(double time)
{
    const auto& current = m_model->project().selection();
    if (!current)
        return;
    const double end = std::min(current->sourceDuration(), std::max(current->start() + kShortest, time));
    const double start = end - current->start() > kLongest ? end - kLongest : current->start();
    m_model->applySelection(current->withUncheckedBounds(start, end), QStringLiteral("Auswahlende ändern"), true);
}

void WaveformEditorView::selectBoundary(SelectionBoundary boundary)
{
    if (m_model->project().activeBoundary() != boundary)
        m_model->project().setActiveBoundary(boundary);
}

// Any key but Left counts as a step to the right, so the caller must pass only the two horizontal
// arrows. Alt takes precedence when Shift is held too. False means the selection cannot be edited
// now, and the key is passed on.
bool WaveformEditorView::handleArrowKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!m_model->canEditSelection())
        return false;
    const int direction = key == Qt::Key_Left ? -1 : 1;
    KeyboardStep step = KeyboardStep::normal;
    if (modifiers & Qt::AltModifier)
        step = KeyboardStep::fine;
    else if (modifiers & Qt::ShiftModifier)
        step = KeyboardStep::coarse;
    m_model->nudgeSelection(direction, step);
    return true;
}

} // namespace belvane
