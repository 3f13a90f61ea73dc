#pragma once

#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneAudio/storage/AppDirectories.h"

#include <QString>

#include <memory>

namespace belvane {
class SelectionPreviewPlayer;
}

namespace belvane::test {

// A view model on the real importer, analyser (its cache under `base`),
// exporter and recovery store in `directories`, with `player` for the
// preview; devices, permissions and capture stay fakes.
std::unique_ptr<EditorViewModel> makeRealServicesViewModel(const QString& base, const AppDirectories& directories,
                                                           std::shared_ptr<SelectionPreviewPlayer> player,
                                                           EditorEnvironment environment);

} // namespace belvane::test
