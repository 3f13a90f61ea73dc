/*
 * Builds fake sessions on request and keeps them for the test to inspect.
 */
#include "tests/support/fakes/FakeAudioCaptureSessionFactory.h"

namespace belvane::test {

QCoro::Task<std::shared_ptr<AudioCaptureSession>> FakeAudioCaptureSessionFactory::makeSession(
    AudioSource source, double maximumDuration)
{
    // Recorded ahead of the gate, so a test can see a call that is still held. The source is
    // copied because the session takes it later.
    m_makeCalls.push_back({ source, maximumDuration });
    co_await m_makeGate.pass({});
    // A scripted error throws here, before any session exists.
    m_makeResults.next();
    auto session = std::make_shared<FakeAudioCaptureSession>(std::move(source), maximumDuration);
    if (m_configure)
        m_configure(*session);
    m_sessions.push_back(session);
    co_return session;
}

std::shared_ptr<FakeAudioCaptureSession> FakeAudioCaptureSessionFactory::lastSession() const
{
    return m_sessions.empty() ? nullptr : m_sessions.back();
}

} // namespace belvane::test
