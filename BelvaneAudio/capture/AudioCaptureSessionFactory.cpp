/*
 * Picks the capture session that fits an audio source and hands it the factory's directories and
 * server address; each successful call yields a fresh session, and the factory keeps none of them.
 */
#include "BelvaneAudio/capture/AudioCaptureSessionFactory.h"

#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneAudio/capture/MicrophoneCaptureSession.h"
#include "BelvaneAudio/capture/SystemAudioCaptureSession.h"

#include <utility>

namespace belvane {

AudioCaptureSessionFactory::AudioCaptureSessionFactory(AppDirectories directories,
                                                       std::shared_ptr<OutputPicking> picker,
                                                       std::string server)
    : m_directories(std::move(directories))
    , m_picker(std::move(picker))
    , m_server(std::move(server))
{
}

QCoro::Task<std::shared_ptr<AudioCaptureSession>> AudioCaptureSessionFactory::makeSession(AudioSource source,
                                                                                         double maximumDuration)
{
    std::shared_ptr<AudioCaptureSession> session;
    // A file is refused before any session is built; as this is a coroutine, the caller gets the
    // exception on awaiting the task, not from the call itself.
    if (std::holds_alternative<AudioSource::File>(source.value))
        throw CaptureError::invalidAudioFormat();
    if (const auto* input = std::get_if<AudioSource::InputDevice>(&source.value)) {
        session = std::make_shared<MicrophoneCaptureSession>(input->device, maximumDuration, m_directories, m_server);
    } else {
        // Takes every source that is neither a file nor an input device; only this session gets
        // the picker.
        session = std::make_shared<SystemAudioCaptureSession>(maximumDuration, m_directories, m_picker, m_server);
    }
    co_return session;
}

} // namespace belvane
