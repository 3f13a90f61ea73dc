// The progressive waveform analysis of the current document.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/ErrorText.h"
#include "BelvaneCore/concurrency/Cancelled.h"

namespace belvane {

namespace {

// Runs the waveform analysis of the open document in a spawned coroutine and feeds its updates
// into the view model's observable state. Starting a run cancels the previous task, stores a new
// id and resets the progress fields before the coroutine is spawned. The coroutine then pulls
// updates from a stream, and the handlers for an update, the end of the stream and a failure
// compare their id with the stored one before they change state. A superseded run therefore cannot
// overwrite the results of the newer one.
constexpr std::int64_t finalSampleCount = 24000;
constexpr std::int64_t coarseSampleCount = 2000;

} // namespace

// A static coroutine with its inputs by value: the frame outlives every
// caller's locals and never touches a destroyed view model.
QCoro::Task<> EditorViewModel::runAnalysis(QPointer<EditorViewModel> self, std::shared_ptr<WaveformAnalyzing> analyzer,
                                           AudioDocument document, QUuid id,
                                           std::optional<Scheduler::Clock::time_point> startedAt, std::stop_token stop)
{
    // Asked again after each suspension, because the view model can be destroyed or a stop
    // requested while the coroutine waits; self must not be dereferenced before it has answered
    // true.
    const Currency current(self, stop);
    if (!current())
        co_return;
    // Leaving this frame releases the stream, and that stops the analyzer's work.
    auto stream = analyzer->analyzeProgressively(document.url(), finalSampleCount, coarseSampleCount);
    // Set in the handler but acted on after it, where current() is checked once more: a run that
    // threw because it was stopped leaves the state alone.
    std::exception_ptr failure;
    try {
        while (true) {
            std::optional<WaveformAnalysisUpdate> update = co_await stream.next(stop);
            if (!current())
                co_return;
            // An empty optional marks the end of the stream. After a final update the loop still
            // comes round to here, and clearing the flag again is harmless.
            if (!update) {
                self->endAnalysisStream(id);
                co_return;
            }
            if (!self->applyAnalysisUpdate(id, document.id(), *update, startedAt))
                co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (current())
        self->failAnalysis(id, failure);
}

// Starts a timed run: the old duration is cleared, and a new one is stored with the final update.
void EditorViewModel::startAnalysis()
{
    beginAnalysis(true);
}

// Starts an untimed run: startedAt stays empty, so the duration already shown is kept.
void EditorViewModel::startAnalysisOfCurrentDocument()
{
    beginAnalysis(false);
}

void EditorViewModel::beginAnalysis(bool measuresDuration)
{
    if (!m_document)
        return;
    if (m_analysisTask)
        m_analysisTask->cancel();
    const QUuid id = QUuid::createUuid();
    // Stored before the spawn, since the new run's updates are accepted only under this id. It
    // also shuts out an older run whose cancellation has not yet taken effect.
    m_activeAnalysisID = id;
    assign(m_isAnalyzing, true, &EditorViewModel::isAnalyzingChanged);
    if (measuresDuration)
        assign(m_analysisDuration, std::nullopt, &EditorViewModel::analysisDurationChanged);
    assign(m_analysisProgress, 0.0, &EditorViewModel::analysisProgressChanged);
    assign(m_isUsingCachedWaveform, false, &EditorViewModel::isUsingCachedWaveformChanged);
    assign(m_analysisErrorMessage, std::nullopt, &EditorViewModel::analysisErrorMessageChanged);
    std::optional<Scheduler::Clock::time_point> startedAt;
    if (measuresDuration)
        startedAt = m_environment.scheduler->now();

    m_analysisTask = spawn([self = QPointer<EditorViewModel>(this), analyzer = m_waveformAnalyzer, document = *m_document, id,
                            startedAt](std::stop_token stop) {
        return runAnalysis(self, analyzer, document, id, startedAt, std::move(stop));
    });
}

// Returns false when the update is stale, which makes runAnalysis leave its loop and drop the
// stream; true means keep reading, even after the final update.
bool EditorViewModel::applyAnalysisUpdate(const QUuid& id, const QUuid& documentID, const WaveformAnalysisUpdate& update,
                                          std::optional<Scheduler::Clock::time_point> startedAt)
{
    // Superseded by another analysis, cancelled, or the document was replaced.
    if (m_activeAnalysisID != id || !m_document || m_document->id() != documentID)
        return false;
    setEnvelope(update.envelope());
    assign(m_analysisProgress, update.progress(), &EditorViewModel::analysisProgressChanged);
    assign(m_isUsingCachedWaveform, update.source() == WaveformAnalysisUpdate::Source::cache,
           &EditorViewModel::isUsingCachedWaveformChanged);
    // Intermediate updates leave m_isAnalyzing set, so export, recording and preview stay
    // unavailable until the last one.
    if (!update.isFinal())
        return true;
    // Covers the time from beginAnalysis to the final update: a start at 10 s and an end at 12.5 s
    // store 2.5.
    if (startedAt) {
        const double seconds = secondsBetween(*startedAt, m_environment.scheduler->now());
        assign(m_analysisDuration, seconds, &EditorViewModel::analysisDurationChanged);
    }
    assign(m_isAnalyzing, false, &EditorViewModel::isAnalyzingChanged);
    return true;
}

void EditorViewModel::endAnalysisStream(const QUuid& id)
{
    // A stream that ends without a final update must not leave the project
    // analysing forever: that would block export and recording.
    if (m_activeAnalysisID == id)
        assign(m_isAnalyzing, false, &EditorViewModel::isAnalyzingChanged);
}

void EditorViewModel::failAnalysis(const QUuid& id, std::exception_ptr error)
{
    // A late failure of a replaced run must not clear the flag that now belongs to its successor.
    if (m_activeAnalysisID != id)
        return;
    assign(m_isAnalyzing, false, &EditorViewModel::isAnalyzingChanged);
    // A cancellation ends the analysis without a message, as it is not an error to show.
    if (!isCancellation(error))
        assign(m_analysisErrorMessage, errorDescription(error), &EditorViewModel::analysisErrorMessageChanged);
}

void EditorViewModel::cancelAnalysis()
{
    if (m_analysisTask)
        m_analysisTask->cancel();
    m_analysisTask.reset();
    // With no id stored, an update from the cancelled run fails the comparison. The flag is
    // cleared here because a stopped run returns without doing so itself.
    m_activeAnalysisID.reset();
    assign(m_isAnalyzing, false, &EditorViewModel::isAnalyzingChanged);
}

void EditorViewModel::retryAnalysis()
{
    if (!m_document || m_isAnalyzing)
        return;
    startAnalysis();
}

} // namespace belvane
