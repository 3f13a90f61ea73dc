#pragma once

#include "BelvaneCore/AudioDocument.h"

#include <QUrl>

namespace belvane {

// Decides whether a local audio file the user chose (or a recovery snapshot
// names) can be worked with, and describes it as an AudioDocument. It reads no
// samples beyond opening the file for decoding; built on the FFmpeg layer.
class AudioFileImporter {
public:
    // Blocking; throws AudioDocumentError, or PlatformError when the file's
    // status cannot be read at all (a missing file, a folder without access).
    static AudioDocument inspectFile(const QUrl& url);
};

} // namespace belvane
