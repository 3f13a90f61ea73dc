/*
 * Runs one export from checked request to placed file. The checks look at the request alone; the
 * run then refuses protected sources, encodes into the temporary file, verifies that file and
 * copies its bytes over the destination. Since the destination is replaced last, a failure in an
 * earlier step leaves it untouched.
 */
#include "BelvaneAudio/export/ExportJob.h"

#include "BelvaneAudio/storage/AtomicDestination.h"
#include "BelvaneAudio/export/ExportVerifier.h"
#include "BelvaneAudio/export/SelectionEncoder.h"
#include "BelvaneAudio/media/FfmpegHandles.h"
#include "BelvaneAudio/media/MediaProbe.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/ExportError.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace belvane::audio {

namespace {

// Removes the temporary file however the export ends; errors are ignored.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(QString path) : m_path(std::move(path)) {}
    ~TemporaryFileGuard() { QFile::remove(m_path); }
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

private:
    QString m_path;
};

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExportError(ExportError::Kind::atomicMoveFailed);
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got before an error, so the error state is checked to keep a
    // truncated file from being placed.
    if (file.error() != QFileDevice::NoError)
        throw ExportError(ExportError::Kind::atomicMoveFailed);
    return bytes;
}

} // namespace

void checkExportJob(const ExportJob& job)
{
    const double length = job.selection.duration();
    if (TimeSelection::isTooLong(length))
        throw ExportError(ExportError::Kind::selectionTooLong);
    if (TimeSelection::isTooShort(length))
        throw ExportError(ExportError::Kind::selectionInvalid);
    // The suffix is what follows the last dot, compared in lower case, so upper-case extensions
    // pass too.
    if (QFileInfo(job.destinationPath).suffix().toLower() != toRaw(job.configuration.fileType))
        throw ExportError(ExportError::Kind::destinationExtensionMismatch);
    if (isSameFile(job.destinationPath, job.sourcePath))
        throw ExportError(ExportError::Kind::atomicMoveFailed);
    if (isSymbolicLink(job.destinationPath))
        throw ExportError(ExportError::Kind::symbolicLinkDestination);
}

ExportVerification runExportJob(const ExportJob& job, const QString& temporaryPath, std::stop_token stop)
{
    // Declared first so that a throw from any later step still removes the file. On success it
    // goes as well, because the destination receives a copy of the bytes.
    TemporaryFileGuard guard(temporaryPath);
    // Probing comes before encoding, so a protected source ends the job before any audio is
    // written.
    if (probeMedia(job.sourcePath, kSourceFormats, ProbeDepth::quick, stop).hasProtectedContent)
        throw ExportError(ExportError::Kind::protectedSource);
    const ExportConfiguration& configuration = job.configuration;
    encodeSelection(job.sourcePath, temporaryPath, job.selection, configuration, stop);
    ExportVerification verification = ExportVerifier::verify(temporaryPath, job.selection.duration(),
        configuration.sampleRate, configuration.bitRate, configuration.channelCount, stop);
    // The last point at which a stop request takes effect here: from now on the replacement runs
    // to its end.
    throwIfCancelled(stop);

    const QByteArray bytes = readWhole(temporaryPath);
    replaceAtomically(job.destinationPath, bytes);
    // lstat does not follow links, so a link at the destination fails the regular-file test
    // instead of being judged by its target. The size must equal the number of bytes handed over.
    struct stat placed {};
    if (::lstat(QFile::encodeName(job.destinationPath).constData(), &placed) != 0 || !S_ISREG(placed.st_mode)
        || placed.st_size != bytes.size())
        throw ExportError(ExportError::Kind::atomicMoveFailed);
    // The verifier filled in the temporary path, which is about to vanish, so the result is
    // pointed at the destination.
    verification.url = QUrl::fromLocalFile(QFileInfo(job.destinationPath).absoluteFilePath());
    verification.fileSize = bytes.size();
    return verification;
}

} // namespace belvane::audio
