/*
 * Plays the project's selection on an audio player and keeps the playhead and the playing and
 * paused flags in step with it. Start, pause, resume and stop each take a new generation number
 * before they first wait, and compare it after their waits, so a slow player answer cannot
 * overwrite what a later operation decided. A seek borrows the current number instead of taking
 * one. While the preview runs, a polling task writes the playhead and ends the preview when an
 * unlooped segment is over. The owner can disappear during a wait, so coroutines hold the player
 * themselves and check before touching members.
 */
#include "BelvaneApp/viewmodel/PreviewModel.h"

#include "BelvaneApp/viewmodel/AttemptStep.h"
#include "BelvaneApp/viewmodel/EditorContext.h"
#include "BelvaneApp/viewmodel/GuardedStep.h"
#include "BelvaneApp/viewmodel/ProjectModel.h"

#include <algorithm>
#include <chrono>

namespace belvane {

namespace {

constexpr std::chrono::milliseconds monitorInterval(50);
// A playhead this close to the end starts the preview from the beginning.
constexpr double endTolerance = 0.001;

// Inside a selection from 2.0 to 5.0, a time of 7.0 becomes 5.0 and 1.0 becomes 2.0.
double clampInto(const TimeSelection& selection, double time)
{
    return std::min(selection.end(), std::max(selection.start(), time));
}

QString previewFailedTitle()
{
    return QStringLiteral("Vorschau nicht möglich");
}

// The player's position; nothing when it cannot tell or the question failed.
QCoro::Task<std::optional<double>> positionOf(std::shared_ptr<AudioPreviewing> player)
{
    std::optional<double> position;
    try {
        QCoro::Task<std::optional<double>> asking = player->currentTime();
        position = co_await std::move(asking);
    } catch (...) {
        position.reset();
    }
    co_return position;
}

} // namespace

// The project and the context are held by reference and must outlive this part; the player and the
// scheduler are shared with running tasks, which may finish later than the part.
PreviewModel::PreviewModel(ProjectModel& project, EditorContext& context, std::shared_ptr<AudioPreviewing> player,
                           std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : ModelPart(parent)
    , m_project(project)
    , m_context(context)
    , m_player(std::move(player))
    , m_scheduler(std::move(scheduler))
{
}

PreviewModel::~PreviewModel()
{
    for (const auto* task : {&m_playbackEndTask, &m_seekTask}) {
        if (*task)
            (*task)->cancel();
    }
}

void PreviewModel::setPlayhead(double playhead)
{
    assign(m_playhead, playhead, &PreviewModel::playheadChanged);
}

// The two flags are announced one after the other, so going from playing to paused passes through
// a moment where observers see both as false.
void PreviewModel::setPlaying(bool playing, bool paused)
{
    assign(m_isPlaying, playing, &PreviewModel::isPlayingChanged);
    assign(m_isPlaybackPaused, paused, &PreviewModel::isPlaybackPausedChanged);
}

void PreviewModel::showPlaying(const TimeSelection& selection)
{
    setPlaying(true, false);
    startPlaybackMonitor(selection);
}

QCoro::Task<> PreviewModel::togglePreview()
{
    QCoro::Task<> next = m_isPlaying ? pausePreview() : m_isPlaybackPaused ? resumePreview() : startPreview();
    co_await std::move(next);
}

QCoro::Task<> PreviewModel::startPreview()
{
    const std::optional<AudioDocument>& document = m_project.document();
    const std::optional<TimeSelection>& chosen = m_project.selection();
    // Being already playing is no obstacle: a second start simply takes a newer generation and
    // overtakes the first.
    if (!document || !chosen || m_context.isRecording() || m_context.isExporting() || m_context.isImporting())
        co_return;
    const Currency current(this);
    const std::shared_ptr<AudioPreviewing> player = m_player;
    const std::uint64_t generation = ++m_previewGeneration;
    m_previewStartGeneration = generation;
    // A copy, because the project's selection may change during the waits below; the document and
    // the fades are read only for the play call, before the first wait.
    const TimeSelection selection = *chosen;
    // With a selection from 2.0 to 5.0, a playhead at 4.9995 starts at 2.0, one at 3.5 stays
    // there, and one at 1.0 is pulled up to 2.0.
    const double startPoint = m_playhead >= selection.end() - endTolerance ? selection.start() : clampInto(selection, m_playhead);
    const ExportConfiguration& fades = m_project.exportConfiguration();

    std::exception_ptr failure;
    BELVANE_STEP(current, attempt(player->play(document->url().toLocalFile(), selection, m_project.loopEnabled(),
                                               fades.fadeInDuration, fades.fadeOutDuration),
                                  failure));
    // Checked before the failure is looked at, so an overtaken start raises no alert. The answer
    // false comes without a wait on the player, so the members are still valid afterwards; after
    // true nothing here is touched any more.
    QCoro::Task<bool> checking = previewOvertaken(generation);
    if (co_await std::move(checking))
        co_return;
    // The play call takes the selection but no start point, so starting further in needs a seek of
    // its own.
    if (!failure && startPoint > selection.start()) {
        BELVANE_STEP(current, attempt(player->seek(startPoint), failure));
        QCoro::Task<bool> checkingAgain = previewOvertaken(generation);
        if (co_await std::move(checkingAgain))
            co_return;
    }
    if (failure) {
        endPreview(failure);
        co_return;
    }
    setPlayhead(startPoint);
    showPlaying(selection);
}

QCoro::Task<> PreviewModel::pausePreview()
{
    if (!m_isPlaying)
        co_return;
    const Currency current(this);
    const std::shared_ptr<AudioPreviewing> player = m_player;
    const std::uint64_t generation = ++m_previewGeneration;
    // The monitor has to go before the player pauses: with the loop off, it would take an empty
    // position for the end of the segment and clear both flags.
    if (m_playbackEndTask)
        m_playbackEndTask->cancel();
    m_playbackEndTask.reset();

    // The position read below still tells where the player stands.
    BELVANE_STEP(current, attempt(player->pause()));
    QCoro::Task<bool> checking = previewOvertaken(generation);
    if (co_await std::move(checking))
        co_return;
    std::optional<double> position;
    BELVANE_STEP(current, into(position, positionOf(player)));
    QCoro::Task<bool> checkingAgain = previewOvertaken(generation);
    if (co_await std::move(checkingAgain))
        co_return;
    // Without an answer from the player, the playhead stays where it was last written.
    if (position)
        setPlayhead(*position);
    setPlaying(false, true);
}

QCoro::Task<> PreviewModel::resumePreview()
{
    if (!m_project.selection() || !m_isPlaybackPaused)
        co_return;
    const Currency current(this);
    const std::shared_ptr<AudioPreviewing> player = m_player;
    const std::uint64_t generation = ++m_previewGeneration;
    const TimeSelection selection = *m_project.selection();

    std::exception_ptr failure;
    BELVANE_STEP(current, attempt(player->resume(), failure));
    QCoro::Task<bool> checking = previewOvertaken(generation);
    if (co_await std::move(checking))
        co_return;
    // Ending the preview also clears the paused flag, so the next toggle makes a fresh start
    // instead of resuming again.
    if (failure) {
        endPreview(failure);
        co_return;
    }
    showPlaying(selection);
}

QCoro::Task<> PreviewModel::stopPreview()
{
    const std::shared_ptr<AudioPreviewing> player = m_player;
    // The seek and the monitor are cancelled before the wait, because either could otherwise move
    // the playhead away from the selection's start.
    if (m_seekTask)
        m_seekTask->cancel();
    m_seekTask.reset();
    if (m_playbackEndTask)
        m_playbackEndTask->cancel();
    m_playbackEndTask.reset();
    const std::uint64_t generation = ++m_previewGeneration;
    // A preview started while the player stopped owns the state then.
    const Currency current = Currency(this).whileHolds(&PreviewModel::isPreviewCurrent, generation);

    // A stop never fails for the session: the preview counts as ended.
    BELVANE_STEP(current, attempt(player->stop()));
    setPlaying(false, false);
    // Without a selection the playhead keeps its value.
    if (const std::optional<TimeSelection>& selection = m_project.selection())
        setPlayhead(selection->start());
}

// Say a start took generation 4 and a stop then took 5: the start finds itself overtaken, the
// newest start is still 4, and the player is stopped again in case the play call took effect after
// the stop. Had another start taken 6, the player would be left to it.
QCoro::Task<bool> PreviewModel::previewOvertaken(std::uint64_t generation)
{
    if (isPreviewCurrent(generation))
        co_return false;
    // A newer start owns the player; stopping it would cut that preview short.
    if (m_previewStartGeneration > generation)
        co_return true;
    const std::shared_ptr<AudioPreviewing> player = m_player;
    // Only a safety measure; the stop that overtook this call stands. Nothing
    // here touches the part after the wait.
    QCoro::Task<> stopping = attempt(player->stop());
    co_await std::move(stopping);
    co_return true;
}

void PreviewModel::endPreview(std::exception_ptr error)
{
    setPlaying(false, false);
    m_context.presentError(error, previewFailedTitle());
}

// The playhead jumps at once and the player follows in a task. While the preview neither plays nor
// is paused, the player is not asked at all; the next start picks up the new playhead.
void PreviewModel::seek(double time)
{
    if (!m_project.selection() || m_context.isRecording())
        return;
    const TimeSelection selection = *m_project.selection();
    const double target = clampInto(selection, time);
    setPlayhead(target);
    if (!m_isPlaying && !m_isPlaybackPaused)
        return;
    // A newer seek replaces the one still under way, so in a quick series the last target counts.
    if (m_seekTask)
        m_seekTask->cancel();
    m_seekTask = spawn([self = QPointer<PreviewModel>(this), player = m_player, target, wasPlaying = m_isPlaying, selection,
                        generation = m_previewGeneration](std::stop_token stop) {
        return runSeek(self, player, target, wasPlaying, selection, generation, std::move(stop));
    });
}

QCoro::Task<> PreviewModel::runSeek(QPointer<PreviewModel> self, std::shared_ptr<AudioPreviewing> player, double target,
                                    bool wasPlaying, TimeSelection selection, std::uint64_t generation,
                                    std::stop_token stop)
{
    const Currency running(self, stop);
    // A stop, pause, resume or new start since the seek began owns the state.
    const Currency current = Currency(self, stop).whileHolds(&PreviewModel::isPreviewCurrent, generation);
    if (!running())
        co_return;
    std::exception_ptr failure;
    BELVANE_STEP(current, attempt(player->seek(target), failure));
    // Unlike a failed start or resume, a failed seek leaves the flags alone: the preview goes on
    // and only the alert appears.
    if (failure) {
        self->m_context.presentError(failure, QStringLiteral("Abspielposition konnte nicht gesetzt werden"));
        co_return;
    }
    std::optional<double> position;
    BELVANE_STEP(current, into(position, positionOf(player)));
    self->setPlayhead(position.value_or(target));
    // Replaces the running monitor, and also brings back one that had ended on a failed position
    // read. A paused preview gets none.
    if (wasPlaying)
        self->startPlaybackMonitor(selection);
}

void PreviewModel::startPlaybackMonitor(TimeSelection selection)
{
    // One monitor at a time; two would both write the playhead.
    if (m_playbackEndTask)
        m_playbackEndTask->cancel();
    m_playbackEndTask = spawn([self = QPointer<PreviewModel>(this), player = m_player, scheduler = m_scheduler,
                               selection](std::stop_token stop) {
        return runPlaybackMonitor(self, player, scheduler, selection, std::move(stop));
    });
}

QCoro::Task<> PreviewModel::runPlaybackMonitor(QPointer<PreviewModel> self, std::shared_ptr<AudioPreviewing> player,
                                               std::shared_ptr<Scheduler> scheduler, TimeSelection selection,
                                               std::stop_token stop)
{
    const Currency current(self, stop);
    while (current()) {
        std::optional<double> position;
        try {
            QCoro::Task<std::optional<double>> asking = player->currentTime();
            position = co_await std::move(asking);
        } catch (...) {
            // A failed read says nothing about whether the segment is over, so the monitor ends
            // without changing the flags.
            co_return;
        }
        // The owner may have gone while the player was asked, so this check must come before self
        // is used.
        if (!current())
            co_return;
        if (position) {
            self->setPlayhead(clampInto(selection, *position));
        } else if (!self->m_project.loopEnabled()) {
            // The player went idle at the end of a segment played once.
            self->setPlayhead(selection.end());
            // The playhead now stands at the selection's end, within the end tolerance, so the
            // next start plays from the beginning. With the loop on, an empty position is passed
            // over and polling continues.
            self->setPlaying(false, false);
            co_return;
        }
        QCoro::Task<> waiting = scheduler->sleep(monitorInterval, stop);
        co_await std::move(waiting);
    }
}

void PreviewModel::restartPreview()
{
    // The task's handle is not kept, so the destructor cannot cancel it; the coroutine relies on
    // its guarded pointer to notice that the part is gone.
    spawn([self = QPointer<PreviewModel>(this)](std::stop_token) { return runRestartPreview(self); });
}

QCoro::Task<> PreviewModel::runRestartPreview(QPointer<PreviewModel> self)
{
    const Currency current(self);
    if (!current())
        co_return;
    // The stop must finish first: it puts the playhead back to the selection's start, which is
    // where the new start then begins.
    BELVANE_STEP(current, self->stopPreview());
    QCoro::Task<> starting = self->startPreview();
    co_await std::move(starting);
}

} // namespace belvane
