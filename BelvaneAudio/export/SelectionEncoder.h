#pragma once

#include "BelvaneCore/domain/ExportConfiguration.h"
#include "BelvaneCore/domain/TimeSelection.h"

#include <QString>

#include <stop_token>

namespace belvane::audio {

// Cuts the selection out of the source, sample-exact against a decode from the
// file's start, resamples it (a mono source goes to both channels at unchanged
// level), applies the configuration's fades and writes it as constant-bit-rate
// AAC-LC at the configuration's rate, channels and bit rate into an MPEG-4
// audio file (brand "M4A ") at `outputPath`. Deterministic: the same input
// gives the same bytes.
//
// Blocking. Throws ExportError (selectionInvalid, encodingFailed), PlatformError when a file cannot be opened or created, and
// Cancelled when `stop` is requested. Leaves a partial output file on failure;
// the caller removes it.
void encodeSelection(const QString& sourcePath, const QString& outputPath, const TimeSelection& selection,
                     const ExportConfiguration& configuration, std::stop_token stop);

} // namespace belvane::audio
