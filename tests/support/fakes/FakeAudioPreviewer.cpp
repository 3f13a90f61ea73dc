/*
 * Keeps a playing flag and a position, which play, resume and seek change only after any wait and
 * scripted error are behind them, so a failed call leaves both as they were. Both play() forms
 * meet in record().
 */
#include "tests/support/fakes/FakeAudioPreviewer.h"

#include <utility>

namespace belvane::test {

QCoro::Task<> FakeAudioPreviewer::play(QString path, TimeSelection selection, bool loop)
{
    PlayCall call { std::move(path), std::move(selection), loop, std::nullopt, std::nullopt };
    QCoro::Task<> recording = record(std::move(call));
    co_await std::move(recording);
}

QCoro::Task<> FakeAudioPreviewer::play(QString path, TimeSelection selection, bool loop,
                                       double fadeInDuration, double fadeOutDuration)
{
    PlayCall call { std::move(path), std::move(selection), loop, fadeInDuration, fadeOutDuration };
    QCoro::Task<> recording = record(std::move(call));
    co_await std::move(recording);
}

QCoro::Task<> FakeAudioPreviewer::record(PlayCall call)
{
    // Read first, because the next line moves the call into the list.
    const double start = call.selection.start();
    m_playCalls.push_back(std::move(call));
    // The empty stop token never fires, so only release() or the gate's destruction ends this
    // wait.
    co_await m_playGate.pass({});
    m_playResults.next();
    m_playing = true;
    m_currentTime = start;
}

QCoro::Task<> FakeAudioPreviewer::pause()
{
    ++m_pauseCalls;
    co_await m_pauseGate.pass({});
    m_playing = false;
}

QCoro::Task<> FakeAudioPreviewer::resume()
{
    ++m_resumeCalls;
    m_resumeResults.next();
    m_playing = true;
    co_return;
}

QCoro::Task<> FakeAudioPreviewer::seek(double position)
{
    m_seekCalls.push_back(position);
    co_await m_seekGate.pass({});
    m_seekResults.next();
    m_currentTime = position;
}

QCoro::Task<std::optional<double>> FakeAudioPreviewer::currentTime()
{
    ++m_currentTimeCalls;
    co_await m_currentTimeGate.pass({});
    // Read after the wait, so a seek or stop that completes while the gate is held shows in the
    // answer.
    std::optional<double> time = m_currentTime;
    co_return time;
}

QCoro::Task<> FakeAudioPreviewer::stop()
{
    ++m_stopCalls;
    m_playing = false;
    m_currentTime.reset();
    co_return;
}

} // namespace belvane::test
