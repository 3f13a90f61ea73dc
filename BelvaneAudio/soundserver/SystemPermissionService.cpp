#include "BelvaneAudio/soundserver/SystemPermissionService.h"

#include "BelvaneAudio/soundserver/PulseConnection.h"
#include "BelvaneAudio/soundserver/SoundSettingsError.h"

#include "BelvaneCore/concurrency/SerialExecutor.h"

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <array>
#include <chrono>
#include <optional>

namespace belvane {

namespace {

using namespace std::chrono_literals;
using audio::PulseConnection;
using audio::PulseError;

// The record permission is re-checked at most this often; the editor asks
// every two seconds while recording, and a probe stream each time would wake
// every device listener on the server.
constexpr auto kMicrophoneCheckInterval = 5s;

bool isRefusal(int code)
{
    return code == PA_ERR_ACCESS || code == PA_ERR_AUTHKEY;
}

// Opens a corked record stream on the default source and closes it again.
// Only a refusal by the server means denied; a server that cannot be reached
// or has no source leaves the failure to the recording itself.
PermissionState probeMicrophone(const std::string& server)
{
    PulseConnection::Options options;
    options.server = server;
    options.threadName = "belvane-perm";
    try {
        PulseConnection connection(options);
        connection.connect(3s);
        PulseConnection::Lock lock(connection);
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 1};
        audio::PulseStreamHandle stream(pa_stream_new(connection.context(lock), "Belvane", &spec, nullptr));
        if (!stream)
            return PermissionState::granted;
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
        if (pa_stream_connect_record(stream.get(), nullptr, nullptr, flags) < 0)
            return isRefusal(pa_context_errno(connection.context(lock))) ? PermissionState::denied
                                                                         : PermissionState::granted;
        connection.waitUntilReady(lock, stream.get(), 3s);
        return PermissionState::granted;
    } catch (const PulseError& error) {
        return isRefusal(error.code()) ? PermissionState::denied : PermissionState::granted;
    }
}

struct SettingsProgram {
    const char* program;
    const char* desktop;
    QStringList microphoneArguments;
    QStringList systemAudioArguments;
};

// Fixed programs and arguments only; nothing from outside reaches a command
// line. The desktop's own settings win; otherwise the first one installed.
const std::array<SettingsProgram, 3>& settingsPrograms()
{
    static const std::array<SettingsProgram, 3> programs{{
        // pavucontrol's tab 4 lists the input devices, tab 3 the outputs.
        {"pavucontrol", nullptr, {QStringLiteral("--tab=4")}, {QStringLiteral("--tab=3")}},
        {"gnome-control-center", "GNOME", {QStringLiteral("sound")}, {QStringLiteral("sound")}},
        {"systemsettings", "KDE", {QStringLiteral("kcm_pulseaudio")}, {QStringLiteral("kcm_pulseaudio")}},
    }};
    return programs;
}

void startSoundSettings(PermissionKind kind)
{
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    const SettingsProgram* chosen = nullptr;
    QString path;
    for (const SettingsProgram& candidate : settingsPrograms()) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        if (found.isEmpty())
            continue;
        const bool native = candidate.desktop && desktop.contains(QLatin1String(candidate.desktop), Qt::CaseInsensitive);
        if (!chosen || native) {
            chosen = &candidate;
            path = found;
        }
        if (native)
            break;
    }
    if (!chosen)
        throw SoundSettingsError();
    const QStringList& arguments =
        kind == PermissionKind::microphone ? chosen->microphoneArguments : chosen->systemAudioArguments;
    if (!QProcess::startDetached(path, arguments))
        throw SoundSettingsError(QString::fromLatin1(chosen->program));
}

} // namespace

struct SystemPermissionService::Impl {
    QSettings* defaults = nullptr;
    std::string server;
    std::optional<PermissionState> microphone;
    std::chrono::steady_clock::time_point checkedAt;
    SerialExecutor executor; // last: its destructor waits for a running probe
};

SystemPermissionService::SystemPermissionService(QSettings& defaults, std::string server)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->defaults = &defaults;
    m_impl->server = std::move(server);
}

SystemPermissionService::~SystemPermissionService() = default;

QCoro::Task<PermissionState> SystemPermissionService::status(PermissionKind kind)
{
    if (kind == PermissionKind::systemAudio)
        co_return PermissionState::pickerMediated;
    const auto now = std::chrono::steady_clock::now();
    if (m_impl->microphone && now - m_impl->checkedAt < kMicrophoneCheckInterval)
        co_return *m_impl->microphone;
    co_return co_await checkMicrophone();
}

QCoro::Task<PermissionState> SystemPermissionService::request(PermissionKind kind)
{
    if (kind == PermissionKind::systemAudio) {
        m_impl->defaults->setValue(systemAudioRequestKey(), true);
        m_impl->defaults->sync();
        co_return PermissionState::pickerMediated;
    }
    // There is no dialog to show: asking is checking again.
    co_return co_await checkMicrophone();
}

QCoro::Task<> SystemPermissionService::openSystemSettings(PermissionKind kind)
{
    startSoundSettings(kind);
    co_return;
}

QCoro::Task<PermissionState> SystemPermissionService::checkMicrophone()
{
    // Held by the frame: the service may go while the probe runs.
    const std::shared_ptr<Impl> impl = m_impl;
    auto probe = [server = impl->server] { return probeMicrophone(server); };
    const PermissionState state = co_await impl->executor.run(std::move(probe));
    impl->microphone = state;
    impl->checkedAt = std::chrono::steady_clock::now();
    co_return state;
}

} // namespace belvane
