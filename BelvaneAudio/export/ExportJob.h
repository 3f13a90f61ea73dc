#pragma once

#include "BelvaneCore/domain/ExportConfiguration.h"
#include "BelvaneCore/domain/ExportVerification.h"
#include "BelvaneCore/domain/TimeSelection.h"

#include <QString>

#include <stop_token>

namespace belvane::audio {

// One export as the exporter runs it on its worker: the configuration is what
// the encoder writes and what the verifier expects, and its file type names
// the extension the destination must carry.
struct ExportJob {
    QString sourcePath;
    QString destinationPath;
    // Taken as it stands: checkExportJob() applies the length rule.
    TimeSelection selection;
    ExportConfiguration configuration;
};

// The checks made before any file is touched: the length (1 to 30 s), the
// destination's extension, the destination not being the source, and no
// symbolic link at the destination. Throws ExportError.
void checkExportJob(const ExportJob& job);

// Encodes the selection into temporaryPath, verifies it and places it at the
// destination; the temporary file is removed on every path. Returns the
// verification of the destination. Throws ExportError, PlatformError or
// Cancelled; on failure an existing destination file is left as it was.
ExportVerification runExportJob(const ExportJob& job, const QString& temporaryPath, std::stop_token stop);

} // namespace belvane::audio
