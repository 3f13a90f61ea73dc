/*
 * Builds a view model whose file, analysis, export and recovery work really runs, while devices,
 * permissions and capture are faked, so tests need no recording hardware.
 */
#include "tests/app/viewmodel/RealServicesViewModel.h"

#include "BelvaneAudio/export/PreciseAACExporter.h"
#include "BelvaneAudio/media/AudioFileImporter.h"
#include "BelvaneAudio/preview/SelectionPreviewPlayer.h"
#include "BelvaneAudio/storage/ProjectRecoveryStore.h"
#include "BelvaneAudio/waveform/WaveformAnalyzer.h"
#include "tests/support/fakes/FakeAudioCaptureSessionFactory.h"
#include "tests/support/fakes/FakeAudioDeviceProvider.h"
#include "tests/support/fakes/FakePermissionProvider.h"

namespace belvane::test {

// The player is moved into the view model, so a test that wants to stop or inspect it later must
// keep its own shared pointer. Exporter, recovery store and recordings folder all use the same
// directories, while the waveform cache lies separately under base; a test that wants everything
// in one place has to choose both to match.
std::unique_ptr<EditorViewModel> makeRealServicesViewModel(const QString& base, const AppDirectories& directories,
                                                           std::shared_ptr<SelectionPreviewPlayer> player,
                                                           EditorEnvironment environment)
{
    return std::make_unique<EditorViewModel>(
        std::make_shared<AudioFileImporter>(), std::make_shared<WaveformAnalyzer>(65536, base + QStringLiteral("/Waveforms")),
        std::make_shared<FakeAudioDeviceProvider>(), std::make_shared<FakePermissionProvider>(),
        std::make_shared<FakeAudioCaptureSessionFactory>(), std::move(player), std::make_shared<PreciseAACExporter>(directories),
        std::make_shared<ProjectRecoveryStore>(directories), QUrl::fromLocalFile(directories.recordings()),
        std::move(environment));
}

} // namespace belvane::test
