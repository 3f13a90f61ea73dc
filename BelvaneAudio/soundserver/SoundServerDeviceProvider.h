#pragma once

#include "BelvaneCore/services/AudioDeviceProviding.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace belvane {

// Lists the PulseAudio sound server's input devices through libpulse and
// follows their changes: the server's sources without the monitors of its
// outputs, the default source first, then by name.
// One connection with its own threaded main loop stays open for the
// provider's life; from the first subscription on it follows source, server
// and card changes, gathers a burst of them into one re-read, and connects
// again when the server restarts, so subscribers hear of the new list then too.
//
// Lives on the thread that made it (the main thread), which needs an event
// loop; the reads run on the provider's own worker.
class SoundServerDeviceProvider : public AudioDeviceProviding {
public:
    using DeviceReader = std::function<std::vector<AudioInputDevice>()>;

    // server: the sound server's address, empty for the one PULSE_SERVER or
    // the client configuration names.
    explicit SoundServerDeviceProvider(std::string server = {});
    ~SoundServerDeviceProvider() override;
    SoundServerDeviceProvider(const SoundServerDeviceProvider&) = delete;
    SoundServerDeviceProvider& operator=(const SoundServerDeviceProvider&) = delete;

    // Throws SoundServerDeviceError with the server's error code.
    QCoro::Task<std::vector<AudioInputDevice>> currentInputDevices() override;
    // Starts with the current list (none if it cannot be read); then a new
    // list whenever the set of sources or the default one changes. Only the
    // newest undelivered list is kept. The stream never ends by itself.
    QCoro::Task<AsyncStream<std::vector<AudioInputDevice>>> deviceUpdates() override;

    // The number of live subscribers; for tests.
    int subscriberCount() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace belvane
