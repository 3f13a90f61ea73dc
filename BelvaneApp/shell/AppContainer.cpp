#include "BelvaneApp/shell/AppContainer.h"

#include "BelvaneApp/viewmodel/ErrorText.h"
#include "BelvaneApp/shell/InstanceLock.h"
#include "BelvaneAudio/storage/PrivateSettings.h"
#include "BelvaneApp/shell/StartupError.h"
#include "BelvaneAudio/capture/AudioCaptureSessionFactory.h"
#include "BelvaneAudio/media/AudioFileImporter.h"
#include "BelvaneAudio/soundserver/SoundServerDeviceProvider.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneAudio/export/PreciseAACExporter.h"
#include "BelvaneAudio/storage/ProjectRecoveryStore.h"
#include "BelvaneAudio/capture/OutputPickerService.h"
#include "BelvaneAudio/preview/SelectionPreviewPlayer.h"
#include "BelvaneAudio/soundserver/SystemPermissionService.h"
#include "BelvaneAudio/waveform/WaveformAnalyzer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QUrl>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace belvane {

namespace {

// A folder directly in the shared temporary folder: made private, and refused
// when someone else made it first or left a link there. The sticky bit of
// /tmp keeps others from swapping it afterwards.
QString privateWorkingFolder(const QString& temporaryDirectory, const QString& name)
{
    const QString path = QDir::cleanPath(temporaryDirectory + QLatin1Char('/') + name);
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
        throw PlatformError::fromErrno(errno);
    struct stat status = {};
    if (::lstat(native.constData(), &status) != 0)
        throw PlatformError::fromErrno(errno);
    if (S_ISLNK(status.st_mode) || status.st_uid != ::geteuid())
        throw StartupError(StartupError::Kind::unsafeWorkingFolder, path);
    return path;
}

void writeAll(int descriptor, const QByteArray& bytes)
{
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.constData() + offset, static_cast<size_t>(bytes.size() - offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        offset += written;
    }
}

// Asks whichever chooser is installed when the question comes; the dismissal
// goes to the one that asked.
OutputPickerService::Chooser forwardingChooser(std::shared_ptr<OutputPickerService::Chooser> installed)
{
    auto asking = std::make_shared<OutputPickerService::Chooser>();
    OutputPickerService::Chooser forwarding;
    forwarding.present = [installed, asking](std::vector<SystemAudioTarget> outputs, OutputPickerService::Answer answer) {
        *asking = *installed;
        asking->present(std::move(outputs), std::move(answer));
    };
    forwarding.dismiss = [asking] {
        if (asking->dismiss)
            asking->dismiss();
    };
    return forwarding;
}

} // namespace

AppLaunch AppLaunch::current()
{
    return AppLaunch{QCoreApplication::arguments(), QCoreApplication::applicationPid(), QDir::tempPath()};
}

AppDirectories AppContainer::resolveDirectories(const QStringList& arguments, qint64 processIdentifier,
                                                const QString& temporaryDirectory)
{
    if (arguments.contains(uiTestingArgument())) {
        const QString name = QStringLiteral("BelvaneUITests-") + QString::number(processIdentifier);
        return AppDirectories(privateWorkingFolder(temporaryDirectory, name));
    }
    if (arguments.contains(releaseSmokeTestArgument()))
        return AppDirectories(privateWorkingFolder(temporaryDirectory, QStringLiteral("BelvaneReleaseSmoke")));
    return AppDirectories::standard();
}

AppContainer::AppContainer(AppLaunch launch)
{
    try {
        const AppDirectories directories =
            resolveDirectories(launch.arguments, launch.processIdentifier, launch.temporaryDirectory);
        // Before any service exists: a second instance must not touch the
        // folders, least of all clean up the first one's recording.
        m_lock = std::make_unique<InstanceLock>(directories.applicationSupport());
        build(directories);
    } catch (...) {
        const QString text = errorDescription(std::current_exception());
        m_startupError = text.isEmpty() ? QStringLiteral("Unbekannter Startfehler") : text;
        m_lock.reset();
        m_defaults.reset();
        return;
    }
    if (launch.arguments.contains(releaseSmokeTestArgument()))
        writeAll(launch.diagnosticsDescriptor, readinessMarker());
}

AppContainer::~AppContainer() = default;

void AppContainer::setOutputChooser(OutputPickerService::Chooser chooser)
{
    *m_outputChooser = chooser.present ? std::move(chooser) : OutputPickerService::defaultOutputChooser();
}

void AppContainer::build(const AppDirectories& directories)
{
    m_defaults = openPrivateSettings();
    auto permissions = std::make_shared<SystemPermissionService>(*m_defaults);
    auto deviceProvider = std::make_shared<SoundServerDeviceProvider>();
    auto importer = std::make_shared<AudioFileImporter>();
    // No override: the analyzer keeps its cache in the user's cache folder in every mode.
    auto analyzer = std::make_shared<WaveformAnalyzer>(65536, std::nullopt);
    auto previewPlayer = std::make_shared<SelectionPreviewPlayer>();
    auto recovery = std::make_shared<ProjectRecoveryStore>(directories);
    auto exporter = std::make_shared<PreciseAACExporter>(directories);
    auto picker = std::make_shared<OutputPickerService>(forwardingChooser(m_outputChooser));
    auto captureFactory = std::make_shared<AudioCaptureSessionFactory>(directories, picker);

    auto model = std::make_unique<EditorViewModel>(importer, analyzer, deviceProvider, permissions, captureFactory,
                                                   previewPlayer, exporter, recovery,
                                                   QUrl::fromLocalFile(directories.recordings()));
    // The device list, the permission states and the recovery snapshot; each
    // starts on a later turn of the event loop, after the container is built.
    model->startBackgroundTasks();
    m_model = std::move(model);
}

} // namespace belvane
