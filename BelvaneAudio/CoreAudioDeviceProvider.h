#pragma once

#include "BelvaneCore/AudioInputDevice.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace belvane {

// The input device provider, built on libpulse: the sound server's sources
// without the monitors of its outputs, the default source first, then by name.
// One connection with its own threaded main loop stays open for the
// provider's life; it subscribes to source, server and card changes, gathers
// a burst of them into one re-read, and connects again when the server
// restarts, so subscribers hear of the new list then too.
class CoreAudioDeviceProvider {
public:
    using DeviceReader = std::function<std::vector<AudioInputDevice>()>;

    // server: the sound server's address, empty for the one PULSE_SERVER or
    // the client configuration names.
    explicit CoreAudioDeviceProvider(std::string server = {});
    ~CoreAudioDeviceProvider();
    CoreAudioDeviceProvider(const CoreAudioDeviceProvider&) = delete;
    CoreAudioDeviceProvider& operator=(const CoreAudioDeviceProvider&) = delete;

    // Throws CoreAudioDeviceError with the server's error code.
    QCoro::Task<std::vector<AudioInputDevice>> currentInputDevices();

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace belvane
