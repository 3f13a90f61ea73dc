#pragma once

#include "BelvaneCore/domain/TimeSelection.h"
#include "BelvaneCore/json/Json.h"

#include <QString>
#include <QUrl>

#include <cstdint>

namespace belvane {

// What the check of a written export found when it decoded the file again.
struct ExportVerification {
    // Seconds by which a written file's length may differ from the selection's.
    static constexpr double lengthTolerance = 0.12;
    // The longest file an export may leave, in seconds.
    static constexpr double longestDuration = TimeSelection::maximumDuration + lengthTolerance;

    ExportVerification(QUrl url, double duration, QString formatDescription, double sampleRate, std::int64_t channelCount,
        std::int64_t bitRate, std::int64_t fileSize, bool isPlayable);

    bool operator==(const ExportVerification&) const = default;

    QUrl url;
    // Seconds, as the written file's container reports it.
    double duration;
    QString formatDescription;
    // Hz.
    double sampleRate;
    std::int64_t channelCount;
    // Bits per second.
    std::int64_t bitRate;
    // Bytes.
    std::int64_t fileSize;
    bool isPlayable;
};

} // namespace belvane

// All eight keys required.
template <>
struct belvane::json::Codec<belvane::ExportVerification> {
    static QJsonValue encode(const ExportVerification& verification);
    static ExportVerification decode(const QJsonValue& value);
};
