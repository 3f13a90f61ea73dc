#pragma once

#include "BelvaneAudio/storage/AppDirectories.h"
#include "BelvaneAudio/capture/OutputPicking.h"
#include "BelvaneCore/services/AudioCaptureSessionCreating.h"
#include "BelvaneCore/domain/AudioInputDevice.h"

#include <memory>
#include <string>

namespace belvane {

// Makes a fresh capture session for each recording: a microphone session for
// an input device, a system-audio session for the system's output. Keeps no
// state and no reference to the sessions it made; the maximum is passed on as
// given (each session limits it itself).
class AudioCaptureSessionFactory final : public AudioCaptureSessionCreating {
public:
    // server: the sound server's address, empty for the usual one.
    AudioCaptureSessionFactory(AppDirectories directories, std::shared_ptr<OutputPicking> picker,
                               std::string server = {});

    // Never suspends. Throws invalidAudioFormat for a file source, and the
    // system-audio session's path error unchanged.
    QCoro::Task<std::shared_ptr<AudioCaptureSession>> makeSession(AudioSource source,
                                                                  double maximumDuration) override;

private:
    const AppDirectories m_directories;
    const std::shared_ptr<OutputPicking> m_picker;
    const std::string m_server;
};

} // namespace belvane
