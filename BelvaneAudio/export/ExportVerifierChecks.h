#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace belvane::audio {

// What an export is checked against: the selection length and the encoder's
// settings.
struct ExportExpectation {
    double length = 0;
    double sampleRate = 0;
    std::int64_t bitRate = 0;
    std::int64_t channelCount = 0;
};

// Each check answers the German failure detail, or nothing when it passes.
std::optional<QString> durationFailure(bool isPlayable, double duration, int audioTrackCount,
                                       const ExportExpectation& expected);
std::optional<QString> sampleRateFailure(double sampleRate, const ExportExpectation& expected);
std::optional<QString> channelCountFailure(std::int64_t channelCount, const ExportExpectation& expected);
std::optional<QString> bitRateFailure(float estimatedDataRate, const ExportExpectation& expected);
std::optional<QString> decodedProfileFailure(std::int64_t decodedFrames, double decoderSampleRate,
                                             std::int64_t decoderChannelCount, double duration,
                                             const ExportExpectation& expected);

} // namespace belvane::audio
