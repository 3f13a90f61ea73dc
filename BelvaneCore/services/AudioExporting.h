#pragma once

#include "BelvaneCore/domain/ExportConfiguration.h"
#include "BelvaneCore/domain/ExportVerification.h"
#include "BelvaneCore/domain/TimeSelection.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <stop_token>

namespace belvane {

// Writes the selection of a local file as an AAC file at a local path and
// verifies it (implemented by PreciseAACExporter). Named exportAudio:
// `export` is a C++ keyword.
class AudioExporting {
public:
    virtual ~AudioExporting() = default;

    // The verification of the written file; throws ExportError, or Cancelled
    // when stop fires (nothing is left at the destination then).
    virtual QCoro::Task<ExportVerification> exportAudio(QString sourcePath, QString destinationPath,
                                                        TimeSelection selection,
                                                        ExportConfiguration configuration,
                                                        std::stop_token stop)
        = 0;
};

} // namespace belvane
