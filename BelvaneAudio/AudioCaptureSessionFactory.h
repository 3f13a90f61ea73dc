#pragma once

#include "BelvaneAudio/AppDirectories.h"
#include "BelvaneAudio/ScreenCapturePicking.h"
#include "BelvaneCore/AudioCaptureSessionCreating.h"
#include "BelvaneCore/AudioInputDevice.h"

#include <functional>
#include <memory>
#include <string>

namespace belvane {

// Makes a fresh capture session for each recording: a microphone session for
// an input device, a system-audio session for the system's output. Keeps no
// state and no reference to the sessions it made; the maximum is passed on as
// given (each session limits it itself).
class AudioCaptureSessionFactory final : public AudioCaptureSessionCreating {
public:
    // Makes the session of an input device; must not fail.
    using MicrophoneSessionMaker = std::function<std::shared_ptr<AudioCaptureSession>(
        const AudioInputDevice& device, double maximumDuration, const AppDirectories& directories)>;

    // makeMicrophoneSession: empty while there is no microphone session; input
    // devices are then refused with deviceUnavailable. server: the sound
    // server's address for system audio, empty for the usual one.
    AudioCaptureSessionFactory(AppDirectories directories, std::shared_ptr<ScreenCapturePicking> picker,
                               MicrophoneSessionMaker makeMicrophoneSession = {}, std::string server = {});

    // Never suspends. Throws invalidAudioFormat for a file source, and the
    // system-audio session's path error unchanged.
    QCoro::Task<std::shared_ptr<AudioCaptureSession>> makeSession(AudioSource source,
                                                                  double maximumDuration) override;

private:
    const AppDirectories m_directories;
    const std::shared_ptr<ScreenCapturePicking> m_picker;
    const MicrophoneSessionMaker m_makeMicrophoneSession;
    const std::string m_server;
};

} // namespace belvane
