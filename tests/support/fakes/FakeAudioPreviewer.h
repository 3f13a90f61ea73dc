#pragma once

#include "BelvaneCore/services/AudioPreviewing.h"
#include "tests/support/fakes/Gate.h"
#include "tests/support/fakes/Script.h"

#include <optional>
#include <vector>

namespace belvane::test {

// Preview player for view-model tests. Both play() forms are recorded (the
// fades are absent for the plain form), wait at the play gate and give the
// scripted answer. currentTime() waits at its own gate and then answers what
// the test set, moved by play (to the selection's start), seek and stop (to
// absent); pause() waits at its gate too.
class FakeAudioPreviewer : public AudioPreviewing {
public:
    struct PlayCall {
        QString path;
        TimeSelection selection;
        bool loop;
        std::optional<double> fadeInDuration;
        std::optional<double> fadeOutDuration;
    };

    QCoro::Task<> play(QString path, TimeSelection selection, bool loop) override;
    QCoro::Task<> play(QString path, TimeSelection selection, bool loop, double fadeInDuration,
                       double fadeOutDuration) override;
    QCoro::Task<> pause() override;
    QCoro::Task<> resume() override;
    QCoro::Task<> seek(double position) override;
    QCoro::Task<std::optional<double>> currentTime() override;
    QCoro::Task<> stop() override;

    void setCurrentTime(std::optional<double> position) { m_currentTime = position; }
    bool isPlaying() const { return m_playing; }

    Script<void>& playResults() { return m_playResults; }
    Script<void>& resumeResults() { return m_resumeResults; }
    Script<void>& seekResults() { return m_seekResults; }
    Gate& playGate() { return m_playGate; }
    Gate& seekGate() { return m_seekGate; }
    Gate& pauseGate() { return m_pauseGate; }
    Gate& currentTimeGate() { return m_currentTimeGate; }
    int currentTimeCalls() const { return m_currentTimeCalls; }
    const std::vector<PlayCall>& playCalls() const { return m_playCalls; }
    const std::vector<double>& seekCalls() const { return m_seekCalls; }
    int pauseCalls() const { return m_pauseCalls; }
    int resumeCalls() const { return m_resumeCalls; }
    int stopCalls() const { return m_stopCalls; }

private:
    QCoro::Task<> record(PlayCall call);

    Script<void> m_playResults { "play" };
    Script<void> m_resumeResults { "resume" };
    Script<void> m_seekResults { "seek" };
    Gate m_playGate;
    Gate m_seekGate;
    Gate m_pauseGate;
    Gate m_currentTimeGate;
    int m_currentTimeCalls = 0;
    std::vector<PlayCall> m_playCalls;
    std::vector<double> m_seekCalls;
    std::optional<double> m_currentTime;
    bool m_playing = false;
    int m_pauseCalls = 0;
    int m_resumeCalls = 0;
    int m_stopCalls = 0;
};

} // namespace belvane::test
