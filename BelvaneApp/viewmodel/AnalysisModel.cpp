/*
 * Analyses the project's document in a spawned task and publishes envelope, progress, duration and
 * errors as they arrive. beginAnalysis gives each run a fresh id and starts runAnalysis, which
 * pulls updates from the analyzer's stream and hands them back to the part. The methods that
 * receive them act only while m_activeAnalysisID still holds that run's id, so a late result of a
 * replaced or cancelled run changes nothing.
 */
#include "BelvaneApp/viewmodel/AnalysisModel.h"

#include "BelvaneApp/viewmodel/ErrorText.h"
#include "BelvaneApp/viewmodel/GuardedStep.h"
#include "BelvaneApp/viewmodel/ProjectModel.h"
#include "BelvaneApp/viewmodel/TaskCurrency.h"
#include "BelvaneCore/concurrency/Cancelled.h"

namespace belvane {

namespace {

constexpr std::int64_t finalSampleCount = 24000;
constexpr std::int64_t coarseSampleCount = 2000;

} // namespace

AnalysisModel::AnalysisModel(ProjectModel& project, std::shared_ptr<WaveformAnalyzing> analyzer,
                             std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : ModelPart(parent)
    , m_project(project)
    , m_analyzer(std::move(analyzer))
    , m_scheduler(std::move(scheduler))
{
}

AnalysisModel::~AnalysisModel()
{
    // A suspended analysis wakes later, finds the part gone and ends.
    if (m_analysisTask)
        m_analysisTask->cancel();
}

// A static coroutine with its inputs by value: the frame outlives every
// caller's locals and never touches a destroyed part.
QCoro::Task<> AnalysisModel::runAnalysis(QPointer<AnalysisModel> self, std::shared_ptr<WaveformAnalyzing> analyzer,
                                         AudioDocument document, QUuid id,
                                         std::optional<Scheduler::Clock::time_point> startedAt, std::stop_token stop)
{
    // The part may be destroyed before or between steps, so self is used only after a check that
    // this run still counts.
    const TaskCurrency<AnalysisModel> current(self, stop);
    if (!current())
        co_return;
    // Leaving this frame releases the stream, and that stops the analyzer's work.
    auto stream = analyzer->analyzeProgressively(document.url().toLocalFile(), finalSampleCount, coarseSampleCount);
    // The handler only stores the exception; it is reported below, once the part is known to be
    // still there.
    std::exception_ptr failure;
    try {
        while (true) {
            std::optional<WaveformAnalysisUpdate> update;
            BELVANE_STEP(current, into(update, stream.next(stop)));
            // An empty update marks the end of the stream. After a final update this merely
            // repeats the switch to not analysing.
            if (!update) {
                self->endAnalysisStream(id);
                co_return;
            }
            // False means the run was superseded; returning here releases the stream.
            if (!self->applyAnalysisUpdate(id, document.id(), *update, startedAt))
                co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (current())
        self->failAnalysis(id, failure);
}

void AnalysisModel::startAnalysis()
{
    beginAnalysis(true);
}

// Leaves m_analysisDuration as it is, so an earlier measurement stays visible.
void AnalysisModel::startAnalysisOfCurrentDocument()
{
    beginAnalysis(false);
}

void AnalysisModel::beginAnalysis(bool measuresDuration)
{
    if (!m_project.document())
        return;
    // Cancelling only asks the old run to stop; the new id below shuts out what it may still
    // deliver.
    if (m_analysisTask)
        m_analysisTask->cancel();
    const QUuid id = QUuid::createUuid();
    m_activeAnalysisID = id;
    setAnalyzing(true);
    if (measuresDuration)
        assign(m_analysisDuration, std::nullopt, &AnalysisModel::analysisDurationChanged);
    assign(m_analysisProgress, 0.0, &AnalysisModel::analysisProgressChanged);
    assign(m_isUsingCachedWaveform, false, &AnalysisModel::isUsingCachedWaveformChanged);
    clearErrorMessage();
    // An empty start time also serves as the sign for applyAnalysisUpdate not to record a
    // duration.
    std::optional<Scheduler::Clock::time_point> startedAt;
    if (measuresDuration)
        startedAt = m_scheduler->now();

    // The document is copied into the task, so replacing the project's document does not change
    // what a running analysis reads.
    m_analysisTask = spawn([self = QPointer<AnalysisModel>(this), analyzer = m_analyzer, document = *m_project.document(), id,
                            startedAt](std::stop_token stop) {
        return runAnalysis(self, analyzer, document, id, startedAt, std::move(stop));
    });
}

bool AnalysisModel::applyAnalysisUpdate(const QUuid& id, const QUuid& documentID, const WaveformAnalysisUpdate& update,
                                        std::optional<Scheduler::Clock::time_point> startedAt)
{
    // Superseded by another analysis, cancelled, or the document was replaced.
    const std::optional<AudioDocument>& document = m_project.document();
    // If run A is at 40 % when run B starts, A's next update carries A's id, fails this test and
    // leaves the envelope and progress of B untouched.
    if (m_activeAnalysisID != id || !document || document->id() != documentID)
        return false;
    // Every accepted update replaces the envelope, so a preliminary waveform shows before the
    // final one.
    setEnvelope(update.envelope());
    assign(m_analysisProgress, update.progress(), &AnalysisModel::analysisProgressChanged);
    assign(m_isUsingCachedWaveform, update.source() == WaveformAnalysisUpdate::Source::cache,
           &AnalysisModel::isUsingCachedWaveformChanged);
    // The part stays analysing until the final update.
    if (!update.isFinal())
        return true;
    if (startedAt) {
        // Counts from beginAnalysis, so any wait before the task got going is included.
        const double seconds = secondsBetween(*startedAt, m_scheduler->now());
        assign(m_analysisDuration, seconds, &AnalysisModel::analysisDurationChanged);
    }
    setAnalyzing(false);
    return true;
}

void AnalysisModel::endAnalysisStream(const QUuid& id)
{
    // A stream that ends without a final update must not leave the project
    // analysing forever: that would block export and recording.
    if (m_activeAnalysisID == id)
        setAnalyzing(false);
}

void AnalysisModel::failAnalysis(const QUuid& id, std::exception_ptr error)
{
    if (m_activeAnalysisID != id)
        return;
    setAnalyzing(false);
    // A cancellation ends the run quietly; any other error becomes the message.
    if (!isCancellation(error))
        assign(m_analysisErrorMessage, errorDescription(error), &AnalysisModel::analysisErrorMessageChanged);
}

void AnalysisModel::cancelAnalysis()
{
    if (m_analysisTask)
        m_analysisTask->cancel();
    m_analysisTask.reset();
    // Without an active id, an update already on its way matches no run. The envelope and progress
    // shown so far stay.
    m_activeAnalysisID.reset();
    setAnalyzing(false);
}

void AnalysisModel::retryAnalysis()
{
    // A retry during a running analysis is ignored rather than restarting it.
    if (!m_project.document() || m_isAnalyzing)
        return;
    startAnalysis();
}

void AnalysisModel::setEnvelope(WaveformEnvelope envelope)
{
    assign(m_envelope, std::move(envelope), &AnalysisModel::envelopeChanged);
    // Advanced after the envelope is stored, so whoever reacts to the new revision finds the new
    // data.
    m_project.advanceWaveformRevision();
}

void AnalysisModel::clearErrorMessage()
{
    assign(m_analysisErrorMessage, std::nullopt, &AnalysisModel::analysisErrorMessageChanged);
}

// Clears results only: a running task, the analysing flag and the measured duration stay. Stopping
// a run takes cancelAnalysis, or its next update would fill the envelope again if the document is
// unchanged.
void AnalysisModel::reset()
{
    setEnvelope(WaveformEnvelope::empty());
    assign(m_analysisProgress, 0.0, &AnalysisModel::analysisProgressChanged);
    assign(m_isUsingCachedWaveform, false, &AnalysisModel::isUsingCachedWaveformChanged);
    clearErrorMessage();
}

void AnalysisModel::setAnalyzing(bool analyzing)
{
    assign(m_isAnalyzing, analyzing, &AnalysisModel::isAnalyzingChanged);
}

} // namespace belvane
