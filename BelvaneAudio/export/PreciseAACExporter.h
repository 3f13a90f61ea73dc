#pragma once

#include "BelvaneAudio/storage/AppDirectories.h"
#include "BelvaneCore/services/AudioExporting.h"
#include "BelvaneCore/concurrency/SerialExecutor.h"

namespace belvane {

// Cuts the selection out of a source file, fades it, encodes it as AAC-LC at
// a constant bit rate into a temporary MPEG-4 audio file under "Exports",
// verifies that file by decoding it again and places it atomically at the
// destination. Built on FFmpeg (decode, swresample, the native AAC encoder
// with fill-element padding, the "ipod" muxer); each export runs on the
// exporter's own worker thread. The ringtone and the GarageBand file are the
// same bytes under different extensions.
class PreciseAACExporter : public AudioExporting {
public:
    explicit PreciseAACExporter(AppDirectories directories);
    ~PreciseAACExporter() override;

    QCoro::Task<ExportVerification> exportAudio(QString sourcePath, QString destinationPath, TimeSelection selection,
                                                ExportConfiguration configuration, std::stop_token stop) override;

private:
    AppDirectories m_directories;
    SerialExecutor m_executor;
};

} // namespace belvane
