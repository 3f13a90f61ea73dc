#pragma once

#include "BelvaneCore/concurrency/AsyncStream.h"
#include "BelvaneCore/domain/AudioInputDevice.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace belvane {

// Lists the audio input devices and reports changes (implemented on the sound
// server's source list).
class AudioDeviceProviding {
public:
    virtual ~AudioDeviceProviding() = default;

    // The devices in the provider's order; throws on failure.
    virtual QCoro::Task<std::vector<AudioInputDevice>> currentInputDevices() = 0;
    // A new stream per subscriber; each value is a complete list. It never ends
    // with an error; dropping it removes the subscriber.
    virtual QCoro::Task<AsyncStream<std::vector<AudioInputDevice>>> deviceUpdates() = 0;
};

} // namespace belvane
