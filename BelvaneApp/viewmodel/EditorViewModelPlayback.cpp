// The selection preview: start, pause, resume, stop, seek, the playhead
// monitor and the loop switch.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/AttemptStep.h"
#include "BelvaneApp/viewmodel/EditorUndoCommand.h"

#include <algorithm>
#include <chrono>

namespace belvane {

namespace {

// Roughly twenty position reads a second at most, as the time each read takes comes on top.
constexpr std::chrono::milliseconds monitorInterval(50);
// A playhead this close to the end starts the preview from the beginning.
constexpr double endTolerance = 0.001;

// For a selection from 5 to 20 s, a time of 3 gives 5, 25 gives 20 and 12 stays 12.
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

// The common end of a start and a resume, called only after the player has accepted the request.
void EditorViewModel::showPlaying(const TimeSelection& selection)
{
    assign(m_isPlaying, true, &EditorViewModel::isPlayingChanged);
    assign(m_isPlaybackPaused, false, &EditorViewModel::isPlaybackPausedChanged);
    startPlaybackMonitor(selection);
}

// Playing is tested before paused, and the conditional calls just one of the three coroutines.
QCoro::Task<> EditorViewModel::togglePreview()
{
    QCoro::Task<> next = m_isPlaying ? pausePreview() : m_isPlaybackPaused ? resumePreview() : startPreview();
    co_await std::move(next);
}

// Asks the player first and changes the visible state last. After each wait it checks that the
// view model exists and that no later command has overtaken it; a refused start returns without an
// alert.
QCoro::Task<> EditorViewModel::startPreview()
{
    if (!m_document || !m_selection || m_recordingState.is<RecordingState::Recording>() || m_isExporting
        || m_isImporting)
        co_return;
    const Currency current(this);
    const std::shared_ptr<AudioPreviewing> player = m_previewPlayer;
    // Start, pause, resume and stop each take a new number, which makes the older calls still
    // waiting recognise that they are out of date.
    const std::uint64_t generation = ++m_previewGeneration;
    // Remembers which number was a start, so that previewOvertaken can tell a newer preview from a
    // mere stop or pause.
    m_previewStartGeneration = generation;
    const TimeSelection selection = *m_selection;
    // With a selection from 5 to 20 s, a playhead at 19.9995 lies within the tolerance and starts
    // at 5, one at 12 starts there, and one left outside at 2 is pulled to 5.
    const double startPoint = m_playhead >= selection.end() - endTolerance ? selection.start() : clampInto(selection, m_playhead);

    std::exception_ptr failure;
    QCoro::Task<> playing = attempt(player->play(m_document->url(), selection, m_loopEnabled,
                                                 m_exportConfiguration.fadeInDuration,
                                                 m_exportConfiguration.fadeOutDuration),
                                    failure);
    co_await std::move(playing);
    if (!current())
        co_return;
    QCoro::Task<bool> checking = previewOvertaken(generation);
    if (co_await std::move(checking))
        co_return;
    // play() is given the selection but no starting point, so a start further in needs a seek
    // afterwards. At the selection's beginning that step is spared.
    if (!failure && startPoint > selection.start()) {
        QCoro::Task<> seeking = attempt(player->seek(startPoint), failure);
        co_await std::move(seeking);
        if (!current())
            co_return;
        QCoro::Task<bool> checking = previewOvertaken(generation);
        if (co_await std::move(checking))
            co_return;
    }
    // Reached only by a call that wasn't overtaken, so the error of an abandoned start is never
    // shown.
    if (failure) {
        endPreview(failure);
        co_return;
    }
    assign(m_playhead, startPoint, &EditorViewModel::playheadChanged);
    showPlaying(selection);
}

QCoro::Task<> EditorViewModel::pausePreview()
{
    if (!m_isPlaying)
        co_return;
    const Currency current(this);
    const std::shared_ptr<AudioPreviewing> player = m_previewPlayer;
    const std::uint64_t generation = ++m_previewGeneration;
    // Cancelled before the player is asked to pause. The monitor would otherwise go on moving the
    // playhead and could take a missing position for the end of the segment.
    if (m_playbackEndTask)
        m_playbackEndTask->cancel();
    m_playbackEndTask.reset();

    // The position read below still tells where the player stands.
    QCoro::Task<> pausing = attempt(player->pause());
    co_await std::move(pausing);
    if (!current())
        co_return;
    QCoro::Task<bool> checking = previewOvertaken(generation);
    if (co_await std::move(checking))
        co_return;
    QCoro::Task<std::optional<double>> asking = positionOf(player);
    const std::optional<double> position = co_await std::move(asking);
    if (!current())
        co_return;
    // Reading the position was another wait, in which a stop or start may have come; writing the
    // paused state now would overwrite theirs.
    QCoro::Task<bool> checkingAgain = previewOvertaken(generation);
    if (co_await std::move(checkingAgain))
        co_return;
    // Without an answer the playhead stays where the monitor last put it.
    if (position)
        assign(m_playhead, *position, &EditorViewModel::playheadChanged);
    assign(m_isPlaying, false, &EditorViewModel::isPlayingChanged);
    assign(m_isPlaybackPaused, true, &EditorViewModel::isPlaybackPausedChanged);
}

// Continues only a paused preview and sets no position, leaving the player where it stands. The
// monitor starts again through showPlaying.
QCoro::Task<> EditorViewModel::resumePreview()
{
    if (!m_selection || !m_isPlaybackPaused)
        co_return;
    const Currency current(this);
    const std::shared_ptr<AudioPreviewing> player = m_previewPlayer;
    const std::uint64_t generation = ++m_previewGeneration;
    const TimeSelection selection = *m_selection;

    std::exception_ptr failure;
    QCoro::Task<> resuming = attempt(player->resume(), failure);
    co_await std::move(resuming);
    if (!current())
        co_return;
    QCoro::Task<bool> checking = previewOvertaken(generation);
    if (co_await std::move(checking))
        co_return;
    if (failure) {
        endPreview(failure);
        co_return;
    }
    showPlaying(selection);
}

// Ends the preview for good and puts the playhead back to the selection's start. It also runs when
// nothing plays, because a start may still be waiting on the player and has to be overtaken.
QCoro::Task<> EditorViewModel::stopPreview()
{
    const std::shared_ptr<AudioPreviewing> player = m_previewPlayer;
    if (m_seekTask)
        m_seekTask->cancel();
    m_seekTask.reset();
    if (m_playbackEndTask)
        m_playbackEndTask->cancel();
    m_playbackEndTask.reset();
    // Raised before the wait, so a start or resume in flight is out of date at once, not only when
    // the player has stopped.
    const std::uint64_t generation = ++m_previewGeneration;
    const Currency current = Currency(this).whileHolds(&EditorViewModel::isPreviewCurrent, generation);

    // A stop never fails for the session: the preview counts as ended.
    QCoro::Task<> stopping = attempt(player->stop());
    co_await std::move(stopping);
    // A preview started while the player stopped owns the state now.
    if (!current())
        co_return;
    assign(m_isPlaying, false, &EditorViewModel::isPlayingChanged);
    assign(m_isPlaybackPaused, false, &EditorViewModel::isPlaybackPausedChanged);
    if (m_selection)
        assign(m_playhead, m_selection->start(), &EditorViewModel::playheadChanged);
}

// Tells a waiting call whether a later command replaced it. Start 4 followed by stop 5: the last
// start is 4, not above 4, so the player is stopped again in case play took effect after the stop.
// With a start 6 on top, 6 is above 4 and the player is left alone.
QCoro::Task<bool> EditorViewModel::previewOvertaken(std::uint64_t generation)
{
    if (isPreviewCurrent(generation))
        co_return false;
    // A newer start owns the player; stopping it would cut that preview short.
    if (m_previewStartGeneration > generation)
        co_return true;
    const std::shared_ptr<AudioPreviewing> player = m_previewPlayer;
    // Only a safety measure; the stop that overtook this call stands. Nothing
    // here touches the view model after the wait.
    QCoro::Task<> stopping = attempt(player->stop());
    co_await std::move(stopping);
    co_return true;
}

// Shows the failure after lowering both flags; the playhead keeps its place, so a new start tries
// from there.
void EditorViewModel::endPreview(std::exception_ptr error)
{
    assign(m_isPlaying, false, &EditorViewModel::isPlayingChanged);
    assign(m_isPlaybackPaused, false, &EditorViewModel::isPlaybackPausedChanged);
    presentError(error, previewFailedTitle());
}

// Moves the playhead at once and lets the player follow in a task. When idle nothing more is
// needed, as startPreview reads the playhead. The preview number is passed on but not raised, so a
// seek doesn't overtake a start.
void EditorViewModel::seek(double time)
{
    if (!m_selection || m_recordingState.is<RecordingState::Recording>())
        return;
    const TimeSelection selection = *m_selection;
    const double target = clampInto(selection, time);
    assign(m_playhead, target, &EditorViewModel::playheadChanged);
    if (!m_isPlaying && !m_isPlaybackPaused)
        return;
    // Only the newest target counts; while dragging, each seek cancels the one before.
    if (m_seekTask)
        m_seekTask->cancel();
    m_seekTask = spawn([self = QPointer<EditorViewModel>(this), player = m_previewPlayer, target, wasPlaying = m_isPlaying,
                        selection, generation = m_previewGeneration](std::stop_token stop) {
        return runSeek(self, player, target, wasPlaying, selection, generation, std::move(stop));
    });
}

// Carries a seek to the player and takes over the position it reports. It goes by the values
// captured when the seek was asked for and writes nothing once cancelled or overtaken.
QCoro::Task<> EditorViewModel::runSeek(QPointer<EditorViewModel> self, std::shared_ptr<AudioPreviewing> player,
                                       double target, bool wasPlaying, TimeSelection selection, std::uint64_t generation,
                                       std::stop_token stop)
{
    const Currency running(self, stop);
    // A stop, pause, resume or new start since the seek began owns the state.
    const Currency current = Currency(self, stop).whileHolds(&EditorViewModel::isPreviewCurrent, generation);
    if (!running())
        co_return;
    std::exception_ptr failure;
    QCoro::Task<> seeking = attempt(player->seek(target), failure);
    co_await std::move(seeking);
    if (!current())
        co_return;
    if (failure) {
        self->presentError(failure, QStringLiteral("Abspielposition konnte nicht gesetzt werden"));
        co_return;
    }
    QCoro::Task<std::optional<double>> asking = positionOf(player);
    const std::optional<double> position = co_await std::move(asking);
    if (!current())
        co_return;
    // The player's own position wins, since it may differ from the request; the target serves when
    // it can't tell.
    self->assign(self->m_playhead, position.value_or(target), &EditorViewModel::playheadChanged);
    // A paused preview needs no monitor. For a playing one this replaces the old monitor with one
    // on the captured selection.
    if (wasPlaying)
        self->startPlaybackMonitor(selection);
}

// Cancelling the previous task first keeps two monitors from writing the playhead side by side.
void EditorViewModel::startPlaybackMonitor(TimeSelection selection)
{
    if (m_playbackEndTask)
        m_playbackEndTask->cancel();
    m_playbackEndTask = spawn([self = QPointer<EditorViewModel>(this), player = m_previewPlayer,
                               scheduler = m_environment.scheduler, selection](std::stop_token stop) {
        return runPlaybackMonitor(self, player, scheduler, selection, std::move(stop));
    });
}

// Polls the player until it is cancelled or the segment ends, checking after each wait that it may
// still write. No position means the end only while looping is off; with the loop on it just asks
// again after the next interval.
QCoro::Task<> EditorViewModel::runPlaybackMonitor(QPointer<EditorViewModel> self, std::shared_ptr<AudioPreviewing> player,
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
            co_return;
        }
        if (!current())
            co_return;
        if (position) {
            // Clamped, because a reported position may lie slightly outside the selection.
            self->assign(self->m_playhead, clampInto(selection, *position), &EditorViewModel::playheadChanged);
        } else if (!self->m_loopEnabled) {
            // The player went idle at the end of a segment played once.
            self->assign(self->m_playhead, selection.end(), &EditorViewModel::playheadChanged);
            self->assign(self->m_isPlaying, false, &EditorViewModel::isPlayingChanged);
            self->assign(self->m_isPlaybackPaused, false, &EditorViewModel::isPlaybackPausedChanged);
            co_return;
        }
        QCoro::Task<> waiting = scheduler->sleep(monitorInterval, stop);
        co_await std::move(waiting);
    }
}

void EditorViewModel::setLoopEnabled(bool enabled, bool registersUndo)
{
    editLoop(enabled, registersUndo);
}

// The shared path for the switch and for undo. It returns false when the value is already set,
// which leaves no undo entry, no dirty mark and no save behind.
bool EditorViewModel::editLoop(bool enabled, bool registersUndo)
{
    if (m_loopEnabled == enabled)
        return false;
    if (registersUndo && m_undoStack) {
        const QPointer<EditorViewModel> self(this);
        auto current = [self]() -> std::optional<bool> { return self ? std::optional(self->m_loopEnabled) : std::nullopt; };
        // Passes false so that undoing or redoing doesn't register a further edit. The QPointer
        // makes a command that outlives the view model fail quietly.
        auto apply = [self](const bool& value) { return self && self->editLoop(value, false); };
        // The undo stack takes ownership of the command, hence release().
        m_undoStack->push(
            makeValueEdit<bool>(QStringLiteral("Wiederholung ändern"), m_loopEnabled, enabled, current, apply).release());
    }
    assign(m_loopEnabled, enabled, &EditorViewModel::loopEnabledChanged);
    // Only the session changed: a finished export stays current.
    mutateDirty([](DirtyState& state) { state.markSessionChanged(); });
    scheduleRecoverySave();
    // The loop setting is handed to the player only in play(), so a playing or paused preview has
    // to be started anew to follow the switch.
    if (m_isPlaying || m_isPlaybackPaused)
        spawn([self = QPointer<EditorViewModel>(this)](std::stop_token) { return runRestartPreview(self); });
    return true;
}

// stopPreview puts the playhead at the selection's start, so the preview begins from there again,
// and a paused one starts playing. The order matters: startPreview reads that playhead.
QCoro::Task<> EditorViewModel::runRestartPreview(QPointer<EditorViewModel> self)
{
    const Currency current(self);
    if (!current())
        co_return;
    QCoro::Task<> stopping = self->stopPreview();
    co_await std::move(stopping);
    if (!current())
        co_return;
    QCoro::Task<> starting = self->startPreview();
    co_await std::move(starting);
}

} // namespace belvane
