/*
 * Turns an export request into a job and runs it on the exporter's executor. The coroutine itself
 * builds and checks the job and obtains a temporary path under the exports folder; encoding and
 * the rest of the job happen in the queued work, whose verification becomes the result.
 */
#include "BelvaneAudio/export/PreciseAACExporter.h"

#include "BelvaneAudio/export/ExportJob.h"
#include "BelvaneAudio/storage/SafePath.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <utility>

namespace belvane {

PreciseAACExporter::PreciseAACExporter(AppDirectories directories)
    : m_directories(std::move(directories))
{
}

PreciseAACExporter::~PreciseAACExporter() = default;

QCoro::Task<ExportVerification> PreciseAACExporter::exportAudio(QUrl sourceURL, QUrl destinationURL,
                                                                TimeSelection selection,
                                                                ExportConfiguration configuration, std::stop_token stop)
{
    throwIfCancelled(stop);
    audio::ExportJob job;
    job.sourcePath = sourceURL.toLocalFile();
    job.destinationPath = destinationURL.toLocalFile();
    job.start = selection.start();
    job.end = selection.end();
    job.requiredExtension =
        configuration.fileType == ExportFileType::ringtone ? QStringLiteral("m4r") : QStringLiteral("m4a");
    job.settings = audio::EncoderSettings{static_cast<int>(configuration.sampleRate),
                                          static_cast<int>(configuration.channelCount), configuration.bitRate,
                                          configuration.fadeInDuration, configuration.fadeOutDuration};
    // Kept as a double beside the encoder's whole number: 44100.5 reaches the encoder as 44100,
    // while the expectation keeps its fraction.
    job.expectedSampleRate = configuration.sampleRate;
    job.channelCount = configuration.channelCount;
    // Comes before a temporary path is requested or work is queued.
    audio::checkExportJob(job);

    const QString temporary = m_directories.newExportURL();
    SafePath::assertDescendant(temporary, m_directories.exports());
    // Captured by value, so the work has its own copies and does not refer to this coroutine's
    // locals.
    auto work = [job, temporary, stop] { return audio::runExportJob(job, temporary, stop); };
    co_return co_await m_executor.run(std::move(work));
}

} // namespace belvane
