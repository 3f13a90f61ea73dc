/*
 * Builds, hashes and serialises the description of one audio file. There are two ways in: the
 * public constructor cleans the duration and then delegates to the Unchecked one, while the JSON
 * decoder calls the Unchecked one directly. A stored document therefore comes back with the
 * duration that was written, even one the public constructor would have replaced.
 */
#include "BelvaneCore/domain/AudioDocument.h"

#include "BelvaneCore/json/JsonRecord.h"
#include "BelvaneCore/domain/ValueHash.h"

#include <utility>

namespace belvane {

// The test is written as duration >= 0 because a comparison with NaN is false: 12.5 stays 12.5,
// while -3 and NaN both become 0. Testing for duration < 0 instead would let NaN through. Sample
// rate and channel count are taken as given.
AudioDocument::AudioDocument(QUuid id, QUrl url, QString displayName, double duration, double sampleRate,
    std::int64_t channelCount, bool isTemporaryRecording, QDateTime createdAt)
    : AudioDocument(Unchecked {}, id, std::move(url), std::move(displayName), duration >= 0 ? duration : 0, sampleRate,
          channelCount, isTemporaryRecording, std::move(createdAt))
{
}

AudioDocument::AudioDocument(Unchecked, QUuid id, QUrl url, QString displayName, double duration, double sampleRate,
    std::int64_t channelCount, bool isTemporaryRecording, QDateTime createdAt)
    : m_id(id)
    , m_url(std::move(url))
    , m_displayName(std::move(displayName))
    , m_duration(duration)
    , m_sampleRate(sampleRate)
    , m_channelCount(channelCount)
    , m_isTemporaryRecording(isTemporaryRecording)
    , m_createdAt(std::move(createdAt))
{
}

// Each value hashed here also takes part in the defaulted operator==. A member left out of that
// comparison must stay out of the hash too, or equal documents could land in different buckets.
size_t qHash(const AudioDocument& document, size_t seed) noexcept
{
    seed = qHashMulti(seed, document.id(), document.url(), document.displayName());
    seed = hashNumber(document.duration(), seed);
    seed = hashNumber(document.sampleRate(), seed);
    return qHashMulti(seed, document.channelCount(), document.isTemporaryRecording(), document.createdAt());
}

} // namespace belvane

namespace belvane::json {

QJsonValue Codec<AudioDocument>::encode(const AudioDocument& document)
{
    return ObjectWriter()
        .add(u"id", document.id())
        .add(u"url", document.url())
        .add(u"displayName", document.displayName())
        .add(u"duration", document.duration())
        .add(u"sampleRate", document.sampleRate())
        .add(u"channelCount", document.channelCount())
        .add(u"isTemporaryRecording", document.isTemporaryRecording())
        .add(u"createdAt", document.createdAt())
        .value();
}

AudioDocument Codec<AudioDocument>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    // A duration of -1 in the JSON stays -1 here. C++ leaves the order of these arguments open, so
    // with several bad keys it is not fixed which one is read first.
    return AudioDocument(AudioDocument::Unchecked {}, reader.required<QUuid>(u"id"), reader.required<QUrl>(u"url"),
        reader.required<QString>(u"displayName"), reader.required<double>(u"duration"),
        reader.required<double>(u"sampleRate"), reader.required<std::int64_t>(u"channelCount"),
        reader.required<bool>(u"isTemporaryRecording"), reader.required<QDateTime>(u"createdAt"));
}

} // namespace belvane::json
