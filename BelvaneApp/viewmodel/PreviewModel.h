#pragma once

#include "BelvaneApp/viewmodel/ModelPart.h"
#include "BelvaneApp/viewmodel/Scheduler.h"
#include "BelvaneApp/viewmodel/TaskCurrency.h"
#include "BelvaneCore/concurrency/Spawn.h"
#include "BelvaneCore/domain/TimeSelection.h"
#include "BelvaneCore/services/AudioPreviewing.h"

#include <QPointer>

#include <cstdint>
#include <exception>
#include <memory>
#include <stop_token>

namespace belvane {

class EditorContext;
class ProjectModel;
struct EditorViewModelTestAccess;

// The preview of the selection: start, pause, resume, stop and seek on the
// player, the playhead that follows it and the monitor that sees a segment
// played once end. Every start, pause, resume and stop moves a generation; an
// operation that finds a newer generation after its wait was overtaken.
class PreviewModel final : public ModelPart {
    Q_OBJECT

public:
    PreviewModel(ProjectModel& project, EditorContext& context, std::shared_ptr<AudioPreviewing> player,
                 std::shared_ptr<Scheduler> scheduler, QObject* parent = nullptr);
    ~PreviewModel() override;

    // Seconds.
    double playhead() const { return m_playhead; }
    bool isPlaying() const { return m_isPlaying; }
    bool isPlaybackPaused() const { return m_isPlaybackPaused; }

    QCoro::Task<> togglePreview();
    QCoro::Task<> startPreview();
    QCoro::Task<> pausePreview();
    QCoro::Task<> resumePreview();
    // Never fails; the playhead goes back to the selection's start.
    QCoro::Task<> stopPreview();
    // Seconds; moves the player too while a preview plays or is paused.
    void seek(double time);

    // For the editor: the playhead without the player, and a preview that
    // starts again (the loop switch changed while it played).
    void setPlayhead(double playhead);
    void restartPreview();

signals:
    void playheadChanged(double playhead);
    void isPlayingChanged(bool playing);
    void isPlaybackPausedChanged(bool paused);

private:
    friend struct EditorViewModelTestAccess;
    using Currency = TaskCurrency<PreviewModel>;

    bool isPreviewCurrent(std::uint64_t generation) const { return m_previewGeneration == generation; }
    // True when a newer preview operation owns the state; the player is then
    // stopped again unless a newer start owns it.
    QCoro::Task<bool> previewOvertaken(std::uint64_t generation);
    void endPreview(std::exception_ptr error);
    void setPlaying(bool playing, bool paused);
    // The player runs: the preview shows as playing and the playhead follows it.
    void showPlaying(const TimeSelection& selection);
    void startPlaybackMonitor(TimeSelection selection);
    static QCoro::Task<> runRestartPreview(QPointer<PreviewModel> self);
    static QCoro::Task<> runSeek(QPointer<PreviewModel> self, std::shared_ptr<AudioPreviewing> player, double target,
                                 bool wasPlaying, TimeSelection selection, std::uint64_t generation, std::stop_token stop);
    static QCoro::Task<> runPlaybackMonitor(QPointer<PreviewModel> self, std::shared_ptr<AudioPreviewing> player,
                                            std::shared_ptr<Scheduler> scheduler, TimeSelection selection,
                                            std::stop_token stop);

    ProjectModel& m_project;
    EditorContext& m_context;
    const std::shared_ptr<AudioPreviewing> m_player;
    const std::shared_ptr<Scheduler> m_scheduler;

    double m_playhead = 0.0;
    bool m_isPlaying = false;
    bool m_isPlaybackPaused = false;
    std::shared_ptr<SpawnedTask> m_playbackEndTask;
    std::shared_ptr<SpawnedTask> m_seekTask;
    // Moved by every start, pause, resume and stop of the preview.
    std::uint64_t m_previewGeneration = 0;
    // The generation of the newest start.
    std::uint64_t m_previewStartGeneration = 0;
};

} // namespace belvane
