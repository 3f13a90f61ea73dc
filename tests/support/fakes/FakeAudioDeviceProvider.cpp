/*
 * Answers device queries from a stored list or a script, and passes published lists to subscribers
 * through their stream continuations.
 */
#include "tests/support/fakes/FakeAudioDeviceProvider.h"

#include <algorithm>
#include <utility>

namespace belvane::test {

FakeAudioDeviceProvider::FakeAudioDeviceProvider()
{
    // The fallback reads m_devices when it is asked, so it gives the latest list. It captures
    // this, which ties it to the object's address.
    m_currentResults.setFallback([this] { return m_devices; });
}

QCoro::Task<FakeAudioDeviceProvider::DeviceList> FakeAudioDeviceProvider::currentInputDevices()
{
    ++m_currentCalls;
    co_await m_currentGate.pass({});
    co_return m_currentResults.next();
}

QCoro::Task<AsyncStream<FakeAudioDeviceProvider::DeviceList>> FakeAudioDeviceProvider::deviceUpdates()
{
    auto [stream, continuation] = AsyncStream<DeviceList>::make(StreamBuffering::newest(1));
    // Continuations are never removed, so subscriptions() also counts ended streams.
    m_subscribers.push_back(continuation);
    co_return std::move(stream);
}

void FakeAudioDeviceProvider::publish(DeviceList devices)
{
    // Stored before sending, so a later query without a script agrees with the update.
    m_devices = std::move(devices);
    for (auto& subscriber : m_subscribers)
        subscriber.yield(m_devices);
}

int FakeAudioDeviceProvider::liveSubscribers() const
{
    return static_cast<int>(std::count_if(m_subscribers.begin(), m_subscribers.end(),
                                          [](const auto& s) { return !s.isTerminated(); }));
}

AudioInputDevice FakeAudioDeviceProvider::device(quint32 id, const QString& name, bool isDefault)
{
    return AudioInputDevice(id, name, std::nullopt, isDefault, true, false, false, 2, 48000.0);
}

} // namespace belvane::test
