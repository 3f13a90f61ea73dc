#pragma once

#include "BelvaneCore/services/AudioDeviceProviding.h"
#include "tests/support/fakes/Gate.h"
#include "tests/support/fakes/Script.h"

#include <vector>

namespace belvane::test {

// Device provider for view-model tests. currentInputDevices() answers the list
// set with setDevices() unless an answer (or error) is scripted. Each
// deviceUpdates() call adds a subscriber (newest 1, as the real provider);
// publish() sets the list and sends it to every live subscriber.
class FakeAudioDeviceProvider : public AudioDeviceProviding {
public:
    using DeviceList = std::vector<AudioInputDevice>;

    FakeAudioDeviceProvider();

    QCoro::Task<DeviceList> currentInputDevices() override;
    QCoro::Task<AsyncStream<DeviceList>> deviceUpdates() override;

    void setDevices(DeviceList devices) { m_devices = std::move(devices); }
    const DeviceList& devices() const { return m_devices; }
    void publish(DeviceList devices);

    Script<DeviceList>& currentResults() { return m_currentResults; }
    Gate& currentGate() { return m_currentGate; }
    int currentCalls() const { return m_currentCalls; }
    int subscriptions() const { return static_cast<int>(m_subscribers.size()); }
    // Subscribers whose stream is still open.
    int liveSubscribers() const;

    // A device with the given number and name: alive, physical, stereo at 48 kHz.
    static AudioInputDevice device(quint32 id, const QString& name, bool isDefault = false);

private:
    DeviceList m_devices;
    Script<DeviceList> m_currentResults { "currentInputDevices" };
    Gate m_currentGate;
    int m_currentCalls = 0;
    std::vector<AsyncStream<DeviceList>::Continuation> m_subscribers;
};

} // namespace belvane::test
