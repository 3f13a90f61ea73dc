#pragma once

#include "BelvaneCore/services/AudioCaptureSession.h"
#include "BelvaneCore/domain/AudioSource.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace belvane {

// Makes one capture session per recording (implemented by AudioCaptureSessionFactory).
class AudioCaptureSessionCreating {
public:
    virtual ~AudioCaptureSessionCreating() = default;

    // A new session that has not started; throws when the source cannot be recorded.
    virtual QCoro::Task<std::shared_ptr<AudioCaptureSession>> makeSession(AudioSource source,
                                                                          double maximumDuration)
        = 0;
};

} // namespace belvane
