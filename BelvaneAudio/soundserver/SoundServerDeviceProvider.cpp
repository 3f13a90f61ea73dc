#include "BelvaneAudio/soundserver/SoundServerDeviceProvider.h"

#include "BelvaneAudio/soundserver/SoundServerDeviceError.h"
#include "BelvaneAudio/soundserver/PulseConnection.h"
#include "BelvaneAudio/soundserver/PulseInputDevices.h"
#include "BelvaneCore/concurrency/SerialExecutor.h"
#include "BelvaneCore/concurrency/Spawn.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>

namespace belvane {

namespace {

using namespace std::chrono_literals;
using audio::PulseConnection;
using audio::PulseError;
using DeviceList = std::vector<AudioInputDevice>;

constexpr auto kServerTimeout = 3s;
// Volume and state changes arrive in bursts; one re-read per burst.
constexpr auto kCoalescing = 50ms;
constexpr auto kChangeMask = static_cast<pa_subscription_mask_t>(
    PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_CARD);

PulseConnection::Options connectionOptions(std::string server)
{
    PulseConnection::Options options;
    options.server = std::move(server);
    options.threadName = "belvane-devices";
    options.reconnect = true;
    return options;
}

} // namespace

struct SoundServerDeviceProvider::Impl : std::enable_shared_from_this<Impl> {
    // Destroyed in reverse order: the worker first (its reads use the
    // connection), then the connection (its loop posts to the notifier).
    QObject notifier;
    QTimer coalescer;
    std::map<QUuid, AsyncStream<DeviceList>::Continuation> continuations;
    std::optional<DeviceList> lastPublished;
    bool isListening = false;
    // Read on the loop's thread.
    std::atomic<bool> listensForSystemChanges = false;
    // Set by the loop's thread when it asks for the timer, cleared when it fires.
    std::atomic<bool> changePending = false;
    DeviceReader deviceReader;
    PulseConnection connection;
    SerialExecutor executor;

    explicit Impl(std::string server)
        : connection(connectionOptions(std::move(server)))
    {
        deviceReader = [this] { return readInputDevices(); };
        coalescer.setSingleShot(true);
        coalescer.setInterval(kCoalescing);
        // Every new context (the first and each after a reconnect) needs its
        // own subscription, and a reconnect may have missed changes.
        connection.setReadyHandler([this](pa_context* context) {
            if (!listensForSystemChanges)
                return;
            subscribe(context);
            noteChange();
        });
    }

    // Blocking; runs on the worker.
    DeviceList readInputDevices()
    {
        try {
            connection.connect(kServerTimeout);
            PulseConnection::Lock lock(connection);
            return audio::readInputDevices(connection, lock, kServerTimeout);
        } catch (const PulseError& error) {
            throw SoundServerDeviceError(error.code());
        }
    }

    // Loop thread or lock held.
    void subscribe(pa_context* context)
    {
        pa_context_set_subscribe_callback(context, &Impl::onSubscription, this);
        const audio::PulseOperationHandle operation(pa_context_subscribe(context, kChangeMask, nullptr, nullptr));
    }

    static void onSubscription(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* userdata)
    {
        static_cast<Impl*>(userdata)->noteChange();
    }

    // Any thread: starts the coalescing timer on the provider's thread, once
    // per burst; the timer itself is only ever touched there. A notice still
    // queued when the provider goes is dropped with the timer.
    void noteChange()
    {
        if (!changePending.exchange(true, std::memory_order_acq_rel))
            QMetaObject::invokeMethod(&coalescer, "start", Qt::QueuedConnection);
    }

    void startListeningIfNeeded()
    {
        if (isListening)
            return;
        isListening = true;
        QObject::connect(&coalescer, &QTimer::timeout, &notifier, [this, weak = weak_from_this()] {
            // Cleared before the read, so a change during it asks again.
            changePending.store(false, std::memory_order_release);
            spawn([weak](std::stop_token) { return publishCurrentDevices(weak); });
        });
        listensForSystemChanges = true;
        PulseConnection::Lock lock(connection);
        if (connection.isReady(lock))
            subscribe(connection.context(lock));
    }

    QCoro::Task<DeviceList> read()
    {
        auto reader = [reader = deviceReader] { return reader(); };
        co_return co_await executor.run(std::move(reader));
    }

    static QCoro::Task<> publishCurrentDevices(std::weak_ptr<Impl> weak)
    {
        std::shared_ptr<Impl> self = weak.lock();
        if (!self)
            co_return;
        std::optional<DeviceList> devices;
        try {
            devices = co_await self->read();
        } catch (const SoundServerDeviceError&) {
            co_return; // subscribers keep their last list
        }
        if (self->lastPublished == devices)
            co_return;
        self->lastPublished = devices;
        std::erase_if(self->continuations, [](const auto& entry) { return entry.second.isTerminated(); });
        for (const auto& [id, continuation] : self->continuations)
            continuation.yield(*devices);
    }

    // From the stream's termination, on any thread.
    static void removeContinuationLater(std::weak_ptr<Impl> weak, QUuid id)
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(application, [weak, id] {
            if (std::shared_ptr<Impl> self = weak.lock())
                self->continuations.erase(id);
        }, Qt::QueuedConnection);
    }
};

SoundServerDeviceProvider::SoundServerDeviceProvider(std::string server)
    : m_impl(std::make_shared<Impl>(std::move(server)))
{
}

SoundServerDeviceProvider::~SoundServerDeviceProvider() = default;

QCoro::Task<std::vector<AudioInputDevice>> SoundServerDeviceProvider::currentInputDevices()
{
    const std::shared_ptr<Impl> impl = m_impl;
    co_return co_await impl->read();
}

QCoro::Task<AsyncStream<std::vector<AudioInputDevice>>> SoundServerDeviceProvider::deviceUpdates()
{
    const std::shared_ptr<Impl> impl = m_impl;
    impl->startListeningIfNeeded();
    auto [stream, continuation] = AsyncStream<DeviceList>::make(StreamBuffering::newest(1));
    const QUuid id = QUuid::createUuid();
    impl->continuations.emplace(id, continuation);
    continuation.onTermination([weak = std::weak_ptr<Impl>(impl), id] { Impl::removeContinuationLater(weak, id); });
    try {
        DeviceList devices = co_await impl->read();
        continuation.yield(std::move(devices));
    } catch (const SoundServerDeviceError&) {
        // The subscriber starts without a list and gets the next one.
    }
    co_return std::move(stream);
}

int SoundServerDeviceProvider::subscriberCount() const
{
    return static_cast<int>(m_impl->continuations.size());
}

} // namespace belvane
