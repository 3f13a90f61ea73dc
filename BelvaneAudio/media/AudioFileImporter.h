#pragma once

#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/services/AudioImporting.h"
#include "BelvaneCore/concurrency/SerialExecutor.h"

#include <QUrl>

#include <stop_token>

namespace belvane {

// Decides whether a local audio file the user chose (or a recovery snapshot
// names) can be worked with, and describes it as an AudioDocument. It reads no
// samples beyond opening the file for decoding; built on the FFmpeg layer. The
// file work runs on the importer's own worker thread, never on the caller's.
class AudioFileImporter : public AudioImporting {
public:
    // Throws AudioDocumentError, PlatformError when the file's status cannot
    // be read at all (a missing file, a folder without access), or Cancelled
    // when stop fires before the work ends.
    QCoro::Task<AudioDocument> inspect(QUrl url, std::stop_token stop) override;

    // The same work, blocking, on the calling thread; `stop` ends its reads.
    static AudioDocument inspectFile(const QUrl& url, std::stop_token stop = {});

private:
    SerialExecutor m_executor;
};

} // namespace belvane
