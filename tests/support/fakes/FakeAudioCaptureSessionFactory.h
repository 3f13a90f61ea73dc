#pragma once

#include "BelvaneCore/services/AudioCaptureSessionCreating.h"
#include "tests/support/fakes/FakeAudioCaptureSession.h"
#include "tests/support/fakes/Gate.h"
#include "tests/support/fakes/Script.h"

#include <functional>
#include <memory>
#include <vector>

namespace belvane::test {

// Capture-session factory for view-model tests: every successful makeSession()
// makes a FakeAudioCaptureSession, lets configure() script it, keeps it in
// sessions() and hands it out. A scripted error refuses the call instead.
class FakeAudioCaptureSessionFactory : public AudioCaptureSessionCreating {
public:
    struct MakeCall {
        AudioSource source;
        double maximumDuration;
    };

    QCoro::Task<std::shared_ptr<AudioCaptureSession>> makeSession(AudioSource source,
                                                                  double maximumDuration) override;

    // Runs on each new session before it is handed out.
    void setConfigure(std::function<void(FakeAudioCaptureSession&)> configure)
    {
        m_configure = std::move(configure);
    }
    Script<void>& makeResults() { return m_makeResults; }
    Gate& makeGate() { return m_makeGate; }
    const std::vector<MakeCall>& makeCalls() const { return m_makeCalls; }
    const std::vector<std::shared_ptr<FakeAudioCaptureSession>>& sessions() const { return m_sessions; }
    std::shared_ptr<FakeAudioCaptureSession> lastSession() const;

private:
    std::function<void(FakeAudioCaptureSession&)> m_configure;
    Script<void> m_makeResults { "makeSession" };
    Gate m_makeGate;
    std::vector<MakeCall> m_makeCalls;
    std::vector<std::shared_ptr<FakeAudioCaptureSession>> m_sessions;
};

} // namespace belvane::test
