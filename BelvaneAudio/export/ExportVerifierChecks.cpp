/*
 * Holds the pass rules of the export verification as plain functions of measured and expected
 * values, with no file access. Each returns nothing on a pass and a German text otherwise.
 * Comparisons are phrased as conditions for passing, so a NaN measurement ends in the failure
 * text.
 */
#include "BelvaneAudio/export/ExportVerifierChecks.h"

#include "BelvaneCore/domain/ExportVerification.h"
#include "BelvaneCore/domain/NumberText.h"

#include <cmath>
#include <cstdlib>

namespace belvane::audio {

namespace {

constexpr double lengthTolerance = ExportVerification::lengthTolerance;

} // namespace

std::optional<QString> durationFailure(bool isPlayable, double duration, int audioTrackCount,
                                       const ExportExpectation& expected)
{
    // The length must be close to the selection and also within the absolute maximum: a file
    // inside the tolerance still fails when it exceeds longestDuration.
    const bool passes = isPlayable && std::isfinite(duration) && duration > 0
                        && std::abs(duration - expected.length) <= lengthTolerance && duration <= ExportVerification::longestDuration
                        && audioTrackCount > 0;
    if (passes)
        return std::nullopt;
    return QStringLiteral("Dauer oder Abspielbarkeit ist ungültig (erwartet %1 s, erhalten %2 s).")
        .arg(numberText(expected.length), numberText(duration));
}

std::optional<QString> sampleRateFailure(double sampleRate, const ExportExpectation& expected)
{
    // Strictly less than 1 Hz apart: for 44100, 44100.5 passes and 44101 does not.
    if (std::abs(sampleRate - expected.sampleRate) < 1)
        return std::nullopt;
    return QStringLiteral("Die Abtastrate ist nicht %1 Hz.").arg(QString::number(std::trunc(expected.sampleRate), 'f', 0));
}

std::optional<QString> channelCountFailure(std::int64_t channelCount, const ExportExpectation& expected)
{
    if (channelCount == expected.channelCount)
        return std::nullopt;
    return QStringLiteral("Die Kanalzahl ist nicht %1.").arg(expected.channelCount);
}

std::optional<QString> bitRateFailure(float estimatedDataRate, const ExportExpectation& expected)
{
    // A flat 8000 bit/s below 160000, a twentieth from there on. The two meet at 160000 / 20 =
    // 8000, so the tolerance does not jump. For 256000 it is 12800, which accepts 243200 to 268800
    // inclusive.
    const std::int64_t tolerance = expected.bitRate < 160000 ? 8000 : expected.bitRate / 20;
    // A rate that is not a number cannot be rounded; it never passes.
    if (std::isfinite(estimatedDataRate)) {
        const std::int64_t rounded = std::llround(static_cast<double>(estimatedDataRate));
        if (std::llabs(rounded - expected.bitRate) <= tolerance)
            return std::nullopt;
    }
    // Whole-number division for the text: 256000 becomes 256.
    return QStringLiteral("Die Bitrate ist nicht %1 kbit/s.").arg(expected.bitRate / 1000);
}

std::optional<QString> decodedProfileFailure(std::int64_t decodedFrames, double decoderSampleRate,
                                             std::int64_t decoderChannelCount, double duration,
                                             const ExportExpectation& expected)
{
    // A rate of zero or less gives a duration of 0 instead of a division by zero; the rate
    // comparison below then fails for a real expected rate.
    const double decodedDuration = decoderSampleRate > 0 ? static_cast<double>(decodedFrames) / decoderSampleRate : 0;
    // The decoded length is compared twice, with the container's duration and with the selection.
    // Two values within tolerance of the selection can lie up to twice that apart, so neither
    // comparison covers the other.
    const bool passes = decodedFrames > 0 && std::abs(decoderSampleRate - expected.sampleRate) < 1
                        && decoderChannelCount == expected.channelCount
                        && std::abs(decodedDuration - duration) <= lengthTolerance
                        && std::abs(decodedDuration - expected.length) <= lengthTolerance;
    if (passes)
        return std::nullopt;
    return QStringLiteral("Die Ausgabedatei wurde nicht vollständig im erwarteten Profil decodiert.");
}

} // namespace belvane::audio
