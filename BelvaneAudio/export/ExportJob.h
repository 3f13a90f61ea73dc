#pragma once

#include "BelvaneAudio/export/SelectionEncoder.h"
#include "BelvaneCore/domain/ExportVerification.h"

#include <QString>

#include <stop_token>

namespace belvane::audio {

// One export as the exporter runs it on its worker.
struct ExportJob {
    QString sourcePath;
    QString destinationPath;
    double start = 0;
    double end = 0;
    // "m4r" for a ringtone, "m4a" for GarageBand.
    QString requiredExtension;
    EncoderSettings settings;
    // What the verifier compares against: the configuration's own values.
    double expectedSampleRate = 44100;
    std::int64_t channelCount = 2;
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
