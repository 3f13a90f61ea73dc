/*
 * Reads the list of input devices from the sound server on a worker thread, so that the awaiting
 * caller's thread is not blocked. A request runs deviceReader on the pool, which connects and then
 * reads while holding the connection's lock. The result or the exception comes back as an Outcome,
 * and the awaiting coroutine returns the one or rethrows the other.
 */
#include "BelvaneAudio/CoreAudioDeviceProvider.h"

#include "BelvaneAudio/CoreAudioDeviceError.h"
#include "BelvaneAudio/PulseConnection.h"
#include "BelvaneAudio/PulseInputDevices.h"

#include <QCoro/QCoroFuture>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace belvane {

namespace {

using namespace std::chrono_literals;
using audio::PulseConnection;
using audio::PulseError;

// Given to connecting and to reading separately; it is not a limit for the request as a whole.
constexpr auto kServerTimeout = 3s;
// Volume and state changes arrive in bursts; one re-read per burst.
constexpr auto kCoalescing = 50ms;

} // namespace

struct CoreAudioDeviceProvider::Impl : std::enable_shared_from_this<Impl> {
    PulseConnection connection;
    QThreadPool pool;
    DeviceReader deviceReader;
    bool isListening = false;
    // Lives on the provider's thread; the loop thread posts change notices to it.
    QObject notifier;
    QTimer coalescer;

    explicit Impl(std::string server)
        : connection(connectionOptions(std::move(server)))
    {
        // A single thread makes requests queue up, so two reads never use the connection at the
        // same time.
        pool.setMaxThreadCount(1);
        deviceReader = [this] { return readInputDevices(); };
        coalescer.setSingleShot(true);
        coalescer.setInterval(kCoalescing);
    }

    // Queued and running reads hold a plain pointer to this object through deviceReader. Waiting
    // here, before the members are destroyed, keeps the connection alive until the last read is
    // done.
    ~Impl() { pool.waitForDone(); }

    static PulseConnection::Options connectionOptions(std::string server)
    {
        PulseConnection::Options options;
        options.server = std::move(server);
        options.threadName = "belvane-devices";
        options.reconnect = true;
        return options;
    }

    // Blocking; runs on the pool.
    std::vector<AudioInputDevice> readInputDevices()
    {
        try {
            connection.connect(kServerTimeout);
            PulseConnection::Lock lock(connection);
            return audio::readInputDevices(connection, lock, kServerTimeout);
        } catch (const PulseError& error) {
            throw CoreAudioDeviceError(error.code());
        }
    }

    // Qt would wrap an exception thrown on the pool; it crosses as a value.
    struct Outcome {
        std::vector<AudioInputDevice> devices;
        std::exception_ptr error;
    };

    QFuture<Outcome> readOnPool()
    {
        // The task takes its own copy of the reader, so it does not access the deviceReader member
        // from the pool thread.
        return QtConcurrent::run(&pool, [reader = deviceReader] {
            try {
                return Outcome{reader(), nullptr};
            } catch (...) {
                return Outcome{{}, std::current_exception()};
            }
        });
    }
};

CoreAudioDeviceProvider::CoreAudioDeviceProvider(std::string server)
    : m_impl(std::make_shared<Impl>(std::move(server)))
{
}

CoreAudioDeviceProvider::~CoreAudioDeviceProvider() = default;

QCoro::Task<std::vector<AudioInputDevice>> CoreAudioDeviceProvider::currentInputDevices()
{
    QFuture<Impl::Outcome> read = m_impl->readOnPool();
    // From here on only the local outcome is used, no longer m_impl.
    Impl::Outcome outcome = co_await read;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.devices);
}

} // namespace belvane
