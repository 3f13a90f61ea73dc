#pragma once

#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/services/AudioImporting.h"
#include "BelvaneCore/concurrency/SerialExecutor.h"

#include <QString>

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
    QCoro::Task<AudioDocument> inspect(QString path, std::stop_token stop) override;

    // The same work, blocking, on the calling thread; `stop` ends its reads.
    // A path that is not absolute is unreadable: the document must not depend
    // on the program's working folder.
    static AudioDocument inspectFile(const QString& path, std::stop_token stop = {});

private:
    SerialExecutor m_executor;
};

} // namespace belvane
