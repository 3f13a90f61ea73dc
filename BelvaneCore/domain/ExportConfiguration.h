#pragma once

#include "BelvaneCore/json/Json.h"
#include "BelvaneCore/domain/RawValue.h"

#include <cstdint>

namespace belvane {

// The file an export writes; the raw value is also the file extension.
enum class ExportFileType { ringtone, garageBand };

// "m4r" or "m4a".
QString toRaw(ExportFileType type);
template <>
std::optional<ExportFileType> fromRaw<ExportFileType>(QStringView raw);
template <>
std::span<const ExportFileType> allCases<ExportFileType>();
// "Klingelton (.m4r)" or "GarageBand (.m4a)".
QString title(ExportFileType type);

// Everything the encoder needs besides the audio and the selection. The
// constructor stores a negative or NaN fade as 0; assigning a field stores the
// value as given.
struct ExportConfiguration {
    ExportConfiguration(ExportFileType fileType, double sampleRate, std::int64_t channelCount, std::int64_t bitRate,
        double fadeInDuration, double fadeOutDuration);

    // Ringtone, 44100 Hz, 2 channels, 256000 bit/s, fades of 0.02 s.
    static ExportConfiguration standard();

    bool operator==(const ExportConfiguration&) const = default;

    ExportFileType fileType;
    // Hz.
    double sampleRate;
    std::int64_t channelCount;
    // Bits per second.
    std::int64_t bitRate;
    // Seconds.
    double fadeInDuration;
    // Seconds.
    double fadeOutDuration;
};

} // namespace belvane

template <>
struct belvane::json::Codec<belvane::ExportFileType> : RawEnumCodec<ExportFileType> {};

// All six keys required; the fades are read as they stand.
template <>
struct belvane::json::Codec<belvane::ExportConfiguration> {
    static QJsonValue encode(const ExportConfiguration& configuration);
    static ExportConfiguration decode(const QJsonValue& value);
};
