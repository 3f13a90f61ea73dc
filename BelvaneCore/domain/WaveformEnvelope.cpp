/*
 * Holds the waveform values and their JSON forms, with two ways to build each value. The public
 * constructors correct their arguments and then delegate to the Unchecked ones, which store what
 * they are given. The codecs, as friends, call the Unchecked constructors directly, so decoding
 * reproduces the written numbers instead of correcting them.
 */
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include "BelvaneCore/json/JsonRecord.h"

#include <utility>

namespace belvane {

namespace {
float level(float value)
{
    // With <= instead of <, -0.0 also ends as +0.0; NaN fails both tests and is returned
    // unchanged.
    if (value <= 0)
        return 0.0f;
    if (value > 1)
        return 1.0f;
    return value;
}
} // namespace

WaveformSample::WaveformSample(float peak, float rms)
    : WaveformSample(Unchecked {}, level(peak), level(rms))
{
}

WaveformSample::WaveformSample(Unchecked, float peak, float rms)
    : m_peak(peak)
    , m_rms(rms)
{
}

// The test duration >= 0 is false for NaN, which therefore becomes 0 like a negative value. The
// sample rate is passed on uncorrected.
WaveformEnvelope::WaveformEnvelope(std::vector<WaveformSample> samples, double duration, double sampleRate,
    std::int64_t sourceFrameCount)
    : WaveformEnvelope(Unchecked {}, std::move(samples), duration >= 0 ? duration : 0, sampleRate,
          sourceFrameCount < 0 ? 0 : sourceFrameCount)
{
}

WaveformEnvelope::WaveformEnvelope(Unchecked, std::vector<WaveformSample> samples, double duration, double sampleRate,
    std::int64_t sourceFrameCount)
    : m_samples(std::move(samples))
    , m_duration(duration)
    , m_sampleRate(sampleRate)
    , m_sourceFrameCount(sourceFrameCount)
{
}

const WaveformEnvelope& WaveformEnvelope::empty()
{
    // Built once, on the first call, and shared by later callers, so the returned reference does
    // not dangle.
    static const WaveformEnvelope envelope({}, 0, 0, 0);
    return envelope;
}

} // namespace belvane

namespace belvane::json {

QJsonValue Codec<WaveformSample>::encode(const WaveformSample& sample)
{
    return ObjectWriter().add(u"peak", sample.peak()).add(u"rms", sample.rms()).value();
}

WaveformSample Codec<WaveformSample>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    return WaveformSample(WaveformSample::Unchecked {}, reader.required<float>(u"peak"), reader.required<float>(u"rms"));
}

QJsonValue Codec<WaveformEnvelope>::encode(const WaveformEnvelope& envelope)
{
    return ObjectWriter()
        .add(u"samples", envelope.samples())
        .add(u"duration", envelope.duration())
        .add(u"sampleRate", envelope.sampleRate())
        .add(u"sourceFrameCount", envelope.sourceFrameCount())
        .value();
}

WaveformEnvelope Codec<WaveformEnvelope>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    // A negative duration in the text stays negative here; going through the public constructor
    // would turn it into 0.
    return WaveformEnvelope(WaveformEnvelope::Unchecked {}, reader.required<std::vector<WaveformSample>>(u"samples"),
        reader.required<double>(u"duration"), reader.required<double>(u"sampleRate"),
        reader.required<std::int64_t>(u"sourceFrameCount"));
}

} // namespace belvane::json
