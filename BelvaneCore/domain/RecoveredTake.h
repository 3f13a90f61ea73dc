#pragma once

#include <QDateTime>
#include <QString>

namespace belvane {

// A recording that a crash cut short and that still holds at least the
// shortest selection of decodable audio: the file of a capture session in
// "Recordings" that was never finished and no snapshot names.
struct RecoveredTake {
    // The bare file name inside "Recordings".
    QString fileName;
    // When the recording began, from the file.
    QDateTime startedAt;
    // Seconds of decodable audio.
    double duration = 0;
    // The name a recording begun at startedAt gets ("Aufnahme …", "Systemaudio …").
    QString displayName;

    bool operator==(const RecoveredTake&) const = default;
};

} // namespace belvane
