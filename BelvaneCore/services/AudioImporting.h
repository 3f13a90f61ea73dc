#pragma once

#include "BelvaneCore/domain/AudioDocument.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <stop_token>

namespace belvane {

// Opens a user's audio file and describes it (implemented by AudioFileImporter).
class AudioImporting {
public:
    virtual ~AudioImporting() = default;

    // The file's document; throws AudioDocumentError, or Cancelled when stop fires.
    virtual QCoro::Task<AudioDocument> inspect(QUrl url, std::stop_token stop) = 0;
};

} // namespace belvane
