#pragma once

#include "BelvaneCore/json/Json.h"

#include <cstdint>
#include <vector>

namespace belvane {

// Peak and RMS of one stretch of audio. The constructor limits both to 0...1
// (a value <= 0 becomes +0, one > 1 becomes 1; NaN stays NaN); values read
// from JSON are kept as they stand.
class WaveformSample {
public:
    WaveformSample(float peak, float rms);

    float peak() const { return m_peak; }
    float rms() const { return m_rms; }

    bool operator==(const WaveformSample&) const = default;

private:
    friend struct json::Codec<WaveformSample>;
    struct Unchecked {};
    WaveformSample(Unchecked, float peak, float rms);

    float m_peak = 0;
    float m_rms = 0;
};

// The samples of a whole file in time order, evenly spread over its duration.
// The constructor stores a negative or NaN duration and a negative frame count
// as 0; values read from JSON are kept as they stand.
class WaveformEnvelope {
public:
    WaveformEnvelope(std::vector<WaveformSample> samples, double duration, double sampleRate, std::int64_t sourceFrameCount);

    // No samples, all numbers 0.
    static const WaveformEnvelope& empty();

    const std::vector<WaveformSample>& samples() const { return m_samples; }
    // Seconds.
    double duration() const { return m_duration; }
    // Hz.
    double sampleRate() const { return m_sampleRate; }
    std::int64_t sourceFrameCount() const { return m_sourceFrameCount; }

    bool operator==(const WaveformEnvelope&) const = default;

private:
    friend struct json::Codec<WaveformEnvelope>;
    struct Unchecked {};
    WaveformEnvelope(Unchecked, std::vector<WaveformSample> samples, double duration, double sampleRate,
        std::int64_t sourceFrameCount);

    std::vector<WaveformSample> m_samples;
    double m_duration = 0;
    double m_sampleRate = 0;
    std::int64_t m_sourceFrameCount = 0;
};

} // namespace belvane

// Keys "peak" and "rms", in their shortest float form.
template <>
struct belvane::json::Codec<belvane::WaveformSample> {
    static QJsonValue encode(const WaveformSample& sample);
    static WaveformSample decode(const QJsonValue& value);
};

// Keys "samples", "duration", "sampleRate", "sourceFrameCount" (an integer), all required.
template <>
struct belvane::json::Codec<belvane::WaveformEnvelope> {
    static QJsonValue encode(const WaveformEnvelope& envelope);
    static WaveformEnvelope decode(const QJsonValue& value);
};
