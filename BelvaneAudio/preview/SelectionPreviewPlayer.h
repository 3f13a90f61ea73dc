#pragma once

#include "BelvaneCore/services/AudioPreviewing.h"
#include "BelvaneCore/domain/TimeSelection.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace belvane {

// Plays the selected stretch of an audio file once or in a loop, with linear
// fades at the selection's start and end; pauses, resumes, seeks and reports
// its position. Built on one libpulse playback stream per segment: a feeder
// thread decodes the segment from disk and applies the fade as a gain per
// sample from the sample's own time in the selection; pause and resume cork
// and uncork the stream, and a seek while paused ends the stream so that
// resume starts a new one there; the position is the stream's own clock. The service
// lives on the main thread; stream callbacks only post to it.
class SelectionPreviewPlayer : public QObject, public AudioPreviewing {
    Q_OBJECT
public:
    explicit SelectionPreviewPlayer(QObject* parent = nullptr);
    ~SelectionPreviewPlayer() override;

    // Fades of min(half the selection, 0.02 s).
    QCoro::Task<> play(QString path, TimeSelection selection, bool loop) override;
    // Fade lengths in seconds; negative or not-a-number counts as 0, longer
    // than half the selection as half of it.
    QCoro::Task<> play(QString path, TimeSelection selection, bool loop, double fadeInDuration,
                       double fadeOutDuration) override;
    QCoro::Task<> pause() override;
    QCoro::Task<> resume() override;
    // Seconds of source time, kept inside the selection; keeps playing or paused.
    QCoro::Task<> seek(double time) override;
    // Seconds of source time, or nothing when idle.
    QCoro::Task<std::optional<double>> currentTime() override;
    QCoro::Task<> stop() override;

Q_SIGNALS:
    // Emitted on the sound server's loop thread once a segment has played
    // back; queued to the player's thread. Qt copies the generation into the
    // queued call itself, so nothing made on the loop thread is read here.
    void segmentPlayedBack(QUuid generation, QPrivateSignal);

private:
    struct Segment;
    struct Engine;

    void playNow(const QString& path, const TimeSelection& selection, bool loop, double fadeIn, double fadeOut);
    // Starts playing at `from` on a new stream.
    void startSegment(double from);
    // The same; a stream that cannot start ends the preview, and the error is rethrown.
    void startSegmentOrEnd(double from);
    void stopSegment();
    void handleSegmentCompletion(QUuid generation);
    void resetPlayback();
    std::optional<double> currentPlaybackTime();
    std::optional<double> playerElapsedTime();
    bool isPlaying();

    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<Segment> m_segment;
    std::optional<QString> m_currentPath;
    std::optional<TimeSelection> m_currentSelection;
    bool m_loops = false;
    double m_fadeInDuration = 0;
    double m_fadeOutDuration = 0;
    double m_scheduledStartTime = 0;
    std::optional<double> m_pausedPlaybackTime;
    std::optional<double> m_lastReportedPlaybackTime;
    std::optional<QUuid> m_playbackGeneration;
};

} // namespace belvane
