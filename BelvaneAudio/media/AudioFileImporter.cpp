/*
 * Admits a local audio file in steps from cheap to costly: supported type, absolute path, file
 * status, then a probe and a decoder open. Each step fails with its own error, and their order
 * decides which one the user sees. The asynchronous entry only moves the blocking one onto the
 * executor, so both apply the same rules.
 */
#include "BelvaneAudio/media/AudioFileImporter.h"

#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/media/MediaProbe.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/AudioDocumentError.h"
#include "BelvaneCore/domain/SupportedAudioFormat.h"
#include "BelvaneCore/domain/TimeSelection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace belvane {

namespace {

// The last path component's extension; a leading dot alone starts no extension.
QString pathExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// Cuts at the same dot as pathExtension: "take.1.wav" becomes "take.1", while ".wav" stays whole.
QString displayNameOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

struct DecodedFormat {
    double sampleRate = 0;
    std::int64_t channelCount = 0;
    double duration = 0;
};

// The guarded block: an AudioDocumentError passes, anything else is "unreadable".
DecodedFormat readFormat(const QString& path, std::stop_token stop)
{
    try {
        // Probed before the reader opens, so that a protected file is reported as protected and
        // not as one that fails to decode. The null whitelist selects the source formats.
        if (audio::probeMedia(path, nullptr, audio::ProbeDepth::quick, stop).hasProtectedContent)
            throw AudioDocumentError(AudioDocumentError::Kind::protectedContent);
        const audio::AudioFileReader reader(path, nullptr, stop);
        // 441000 frames at 44100 Hz give 10 seconds.
        DecodedFormat format {reader.sampleRate(), reader.channelCount(),
                              static_cast<double>(reader.length()) / reader.sampleRate()};
        // isfinite is needed as well as the comparison, because NaN is not less than the minimum
        // and would pass.
        if (!std::isfinite(format.duration) || format.duration < TimeSelection::minimumDuration)
            throw AudioDocumentError(AudioDocumentError::Kind::invalidDuration);
        if (!(format.sampleRate > 0) || format.channelCount == 0)
            throw AudioDocumentError(AudioDocumentError::Kind::unreadable);
        return format;
    } catch (const AudioDocumentError&) {
        throw;
    } catch (const Cancelled&) {
        // Without this handler the catch-all below would report a stop as an unreadable file.
        throw;
    } catch (...) {
        throw AudioDocumentError(AudioDocumentError::Kind::unreadable);
    }
}

} // namespace

QCoro::Task<AudioDocument> AudioFileImporter::inspect(QString path, std::stop_token stop)
{
    throwIfCancelled(stop);
    // The work owns copies of the path and the token, so it needs nothing from this coroutine's
    // frame.
    auto work = m_executor.run([path, stop] {
        // Asked again because the stop may fire while the work waits for its turn.
        throwIfCancelled(stop);
        return inspectFile(path, stop);
    });
    co_return co_await std::move(work);
}

AudioDocument AudioFileImporter::inspectFile(const QString& path, std::stop_token stop)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (!supportedAudioFormat::supports(url))
        throw AudioDocumentError::unsupportedFormat(pathExtension(path).toLower());
    if (!QDir::isAbsolutePath(path))
        throw AudioDocumentError(AudioDocumentError::Kind::unreadable);
    const QByteArray encoded = QFile::encodeName(path);

    struct stat info {};
    // lstat does not follow a link in the last component, so the link itself is seen here.
    if (::lstat(encoded.constData(), &info) != 0)
        throw PlatformError::fromErrno(errno);
    // Tested before the regular-file check, which a link would also fail, but as merely
    // unreadable.
    if (S_ISLNK(info.st_mode))
        throw AudioDocumentError(AudioDocumentError::Kind::symbolicLinkRejected);
    if (!S_ISREG(info.st_mode) || ::access(encoded.constData(), R_OK) != 0)
        throw AudioDocumentError(AudioDocumentError::Kind::unreadable);

    const DecodedFormat format = readFormat(path, std::move(stop));
    // The id is new on each call, so inspecting one file twice gives two different documents.
    return AudioDocument(QUuid::createUuid(), url, displayNameOf(path), format.duration, format.sampleRate,
                         format.channelCount, false, QDateTime::currentDateTimeUtc());
}

} // namespace belvane
