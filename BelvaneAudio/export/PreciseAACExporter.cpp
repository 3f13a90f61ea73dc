/*
 * Checks an export request, picks a temporary file for it and hands the work to the exporter's
 * executor, awaiting the verification.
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

QCoro::Task<ExportVerification> PreciseAACExporter::exportAudio(QString sourcePath, QString destinationPath,
                                                                TimeSelection selection,
                                                                ExportConfiguration configuration, std::stop_token stop)
{
    throwIfCancelled(stop);
    const audio::ExportJob job{std::move(sourcePath), std::move(destinationPath), std::move(selection),
                               std::move(configuration)};
    // Runs before the temporary path is made and before anything is queued, so a bad request never
    // reaches the worker.
    audio::checkExportJob(job);

    const QString temporary = m_directories.newExportURL();
    // The job later deletes this path whatever happens, so it must lie inside the exports
    // directory.
    SafePath::assertDescendant(temporary, m_directories.exports());
    // Captures copies, so the work does not depend on this coroutine's locals.
    auto work = [job, temporary, stop] { return audio::runExportJob(job, temporary, stop); };
    co_return co_await m_executor.run(std::move(work));
}

} // namespace belvane
