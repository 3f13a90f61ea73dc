#pragma once

#include "BelvaneApp/viewmodel/ModelPart.h"
#include "BelvaneApp/viewmodel/Scheduler.h"
#include "BelvaneCore/concurrency/Spawn.h"
#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/domain/WaveformAnalysisUpdate.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"
#include "BelvaneCore/services/WaveformAnalyzing.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

namespace belvane {

class ProjectModel;
struct EditorViewModelTestAccess;

// The progressive waveform analysis of the project's document: its envelope
// as it grows, the progress, whether the cache answered, how long a fresh
// analysis took and why one failed. One analysis runs at a time; a newer one
// or a cancel supersedes it.
class AnalysisModel final : public ModelPart {
    Q_OBJECT

public:
    AnalysisModel(ProjectModel& project, std::shared_ptr<WaveformAnalyzing> analyzer, std::shared_ptr<Scheduler> scheduler,
                  QObject* parent = nullptr);
    ~AnalysisModel() override;

    const WaveformEnvelope& envelope() const { return m_envelope; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    // Seconds the last fresh analysis took, once it is final.
    std::optional<double> analysisDuration() const { return m_analysisDuration; }
    double analysisProgress() const { return m_analysisProgress; }
    bool isUsingCachedWaveform() const { return m_isUsingCachedWaveform; }
    const std::optional<QString>& analysisErrorMessage() const { return m_analysisErrorMessage; }

    void cancelAnalysis();
    // Only while nothing is analysed and a document is open.
    void retryAnalysis();

    // For the editor: a new document's analysis measures its duration; the
    // restored one's keeps the last measurement.
    void startAnalysis();
    void startAnalysisOfCurrentDocument();
    void setEnvelope(WaveformEnvelope envelope);
    void clearErrorMessage();
    // The empty project's values.
    void reset();

signals:
    void envelopeChanged(const belvane::WaveformEnvelope& envelope);
    void isAnalyzingChanged(bool analyzing);
    void analysisDurationChanged(std::optional<double> duration);
    void analysisProgressChanged(double progress);
    void isUsingCachedWaveformChanged(bool cached);
    void analysisErrorMessageChanged(const std::optional<QString>& message);

private:
    friend struct EditorViewModelTestAccess;

    void beginAnalysis(bool measuresDuration);
    static QCoro::Task<> runAnalysis(QPointer<AnalysisModel> self, std::shared_ptr<WaveformAnalyzing> analyzer,
                                     AudioDocument document, QUuid id, std::optional<Scheduler::Clock::time_point> startedAt,
                                     std::stop_token stop);
    bool applyAnalysisUpdate(const QUuid& id, const QUuid& documentID, const WaveformAnalysisUpdate& update,
                             std::optional<Scheduler::Clock::time_point> startedAt);
    void endAnalysisStream(const QUuid& id);
    void failAnalysis(const QUuid& id, std::exception_ptr error);
    void setAnalyzing(bool analyzing);

    ProjectModel& m_project;
    const std::shared_ptr<WaveformAnalyzing> m_analyzer;
    const std::shared_ptr<Scheduler> m_scheduler;

    WaveformEnvelope m_envelope = WaveformEnvelope::empty();
    bool m_isAnalyzing = false;
    std::optional<double> m_analysisDuration;
    double m_analysisProgress = 0.0;
    bool m_isUsingCachedWaveform = false;
    std::optional<QString> m_analysisErrorMessage;
    std::shared_ptr<SpawnedTask> m_analysisTask;
    // The analysis that owns the state; a result under another id is dropped.
    std::optional<QUuid> m_activeAnalysisID;
};

} // namespace belvane
