/*
 * Lets the user choose a sound-server output in two stages, first the blocking listing on a serial
 * executor, then a question put through the injected chooser. chooseOutput() awaits the list,
 * hands it to the chooser and waits on a one-element stream for the reply, which may come from
 * another thread. Listing failures surface as CaptureError, while a cancel, a stop and a dropped
 * answer all end in Cancelled. State lives in a shared Impl, so a running choice does not depend
 * on the service object.
 */
#include "BelvaneAudio/capture/OutputPickerService.h"

#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneAudio/soundserver/PulseConnection.h"
#include "BelvaneAudio/soundserver/RefusedConnection.h"
#include "BelvaneCore/concurrency/AsyncStream.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/concurrency/SerialExecutor.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace belvane {

namespace {

using namespace std::chrono_literals;
using audio::PulseConnection;
using audio::PulseError;

constexpr auto kListTimeout = 5s;

// Also throws when no QCoreApplication exists, since there is then no main thread to compare with.
void requireMainThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        throw std::logic_error("OutputPickerService is used off the main thread");
}

// libpulse calls this once per sink and a last time with eol set and no info, negative eol meaning
// an error. The info is valid just during the call, so its strings are copied into QStrings.
void onSink(pa_context*, const pa_sink_info* info, int eol, void* userdata)
{
    if (eol || !info)
        return;
    auto* outputs = static_cast<std::vector<SystemAudioTarget>*>(userdata);
    const QString name = QString::fromUtf8(info->name);
    // A sink with a missing or empty description is shown under its name, so the user does not see
    // a blank entry.
    const QString description = info->description && *info->description ? QString::fromUtf8(info->description) : name;
    outputs->push_back(SystemAudioTarget{name, QString::fromUtf8(info->monitor_source_name), description});
}

using ChoiceStream = AsyncStream<std::optional<SystemAudioTarget>>;

} // namespace

struct OutputPickerService::Impl {
    Chooser chooser;
    std::string server;
    SerialExecutor executor;
    // A plain bool suffices because it is tested and set on the main thread before the first
    // suspension.
    bool pending = false;
};

OutputPickerService::Chooser OutputPickerService::defaultOutputChooser()
{
    Chooser chooser;
    // front() needs a non-empty list, which holds because listOutputs() throws when there are no
    // outputs.
    chooser.present = [](std::vector<SystemAudioTarget> outputs, Answer answer) { answer(outputs.front()); };
    return chooser;
}

OutputPickerService::OutputPickerService(Chooser chooser, std::string server)
    : m_impl(std::make_shared<Impl>())
{
    requireMainThread();
    m_impl->chooser = std::move(chooser);
    m_impl->server = std::move(server);
}

OutputPickerService::~OutputPickerService() = default;

QCoro::Task<SystemAudioTarget> OutputPickerService::chooseOutput(std::stop_token stop)
{
    requireMainThread();
    // The choice keeps the service's state alive until it has ended.
    const std::shared_ptr<Impl> impl = m_impl;
    if (impl->pending)
        throw CaptureError::alreadyRunning();
    impl->pending = true;
    // Clears the flag on every way out of the coroutine, exceptions included. It is declared after
    // impl, so it is destroyed while that state still exists.
    struct Pending {
        Impl& impl;
        ~Pending() { impl.pending = false; }
    } pending{*impl};

    // The server address is copied into the job, which runs on the executor and so shares no
    // string with this object.
    auto list = [server = impl->server] { return listOutputs(server, kListTimeout); };
    QCoro::Task<std::vector<SystemAudioTarget>> listing = impl->executor.run(std::move(list));
    std::vector<SystemAudioTarget> outputs = co_await std::move(listing);
    // The listing does not get the stop token, so a stop during it takes effect here, before a
    // question is shown.
    throwIfCancelled(stop);

    // The first answer is kept; any later one is refused by the stream.
    auto [answers, reply] = ChoiceStream::make(StreamBuffering::oldest(1));
    impl->chooser.present(std::move(outputs), [reply = std::move(reply)](std::optional<SystemAudioTarget> choice) {
        reply.yield(std::move(choice));
        reply.finish();
    });
    // Two levels of optional keep the cases apart: an empty outer value means no answer arrived,
    // an empty inner one means the user cancelled.
    const std::optional<std::optional<SystemAudioTarget>> answer = co_await answers.next(stop);
    if (!answer) {
        // The wait was stopped, or the chooser let go of its answer without giving one.
        if (stop.stop_requested() && impl->chooser.dismiss)
            impl->chooser.dismiss();
        throw Cancelled{};
    }
    if (!*answer)
        throw Cancelled{};
    SystemAudioTarget target = **answer;
    co_return target;
}

std::vector<SystemAudioTarget> OutputPickerService::listOutputs(const std::string& server,
                                                                       std::chrono::milliseconds timeout)
{
    PulseConnection::Options options;
    options.server = server;
    options.threadName = "belvane-picker";
    // Declared outside the try block so that it outlives the connection, because onSink writes to
    // it through a raw pointer.
    std::vector<SystemAudioTarget> outputs;
    std::string defaultSink;
    try {
        PulseConnection connection(options);
        connection.connect(timeout);
        PulseConnection::Lock lock(connection);
        defaultSink = connection.serverInfo(lock, timeout).defaultSinkName;
        connection.run(lock, [&](pa_context* context) { return pa_context_get_sink_info_list(context, &onSink, &outputs); },
                       timeout);
    } catch (const PulseError& error) {
        throw serverFailure(error.code());
    }
    if (outputs.empty())
        throw CaptureError::systemAudio(QStringLiteral("Es ist kein Audioausgabegerät vorhanden."));
    const QString defaultName = QString::fromStdString(defaultSink);
    // Moves the default to the front and keeps the order of the rest: a, b, c with default b
    // becomes b, a, c. If no name matches, the order stays as it was.
    std::stable_partition(outputs.begin(), outputs.end(),
                          [&](const SystemAudioTarget& output) { return output.sinkName == defaultName; });
    return outputs;
}

CaptureError OutputPickerService::serverFailure(std::int32_t code)
{
    if (audio::isRefusedConnection(code))
        return CaptureError::systemAudio(audio::refusedConnectionText());
    return CaptureError::systemAudio(QStringLiteral("Der Soundserver ist nicht erreichbar (Fehlercode ")
                                       + QString::number(code) + QStringLiteral(")."));
}

} // namespace belvane
