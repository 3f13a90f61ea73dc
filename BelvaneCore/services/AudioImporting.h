#pragma once

#include "BelvaneCore/domain/AudioDocument.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <stop_token>

namespace belvane {

// Opens a user's audio file and describes it (implemented by AudioFileImporter).
class AudioImporting {
public:
    virtual ~AudioImporting() = default;

    // The document of the file at an absolute local path; throws
    // AudioDocumentError, or Cancelled when stop fires.
    virtual QCoro::Task<AudioDocument> inspect(QString path, std::stop_token stop) = 0;
};

} // namespace belvane
