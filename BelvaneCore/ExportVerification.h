#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>

namespace belvane {

// Provisional until the domain model's export values land.
struct ExportVerification {
    QUrl url;
    double duration = 0;
    QString formatDescription;
    double sampleRate = 0;
    std::int64_t channelCount = 0;
    std::int64_t bitRate = 0;
    std::int64_t fileSize = 0;
    bool isPlayable = false;
};

} // namespace belvane
