#pragma once

#include "BelvaneCore/domain/ExportConfiguration.h"
#include "BelvaneCore/json/Json.h"
#include "BelvaneCore/domain/TimeSelection.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace belvane {

// One source of a capture made of several sources; carried when read, never written by the application.
struct CaptureMixRecoverySource {
    CaptureMixRecoverySource(QString sourceIdentifier, std::optional<QString> relativePath, double firstTimestamp,
        float gain, bool isMuted);

    bool operator==(const CaptureMixRecoverySource&) const = default;

    QString sourceIdentifier;
    std::optional<QString> relativePath;
    double firstTimestamp;
    float gain;
    bool isMuted;
};

struct CaptureMixRecoverySnapshot {
    CaptureMixRecoverySnapshot(QString modeIdentifier, QString masterRelativePath,
        std::vector<CaptureMixRecoverySource> sources, std::optional<QString> soloSourceIdentifier);

    bool operator==(const CaptureMixRecoverySnapshot&) const = default;

    QString modeIdentifier;
    QString masterRelativePath;
    std::vector<CaptureMixRecoverySource> sources;
    std::optional<QString> soloSourceIdentifier;
};

// Everything needed to bring an interrupted session back. The application
// writes exactly one of sourceBookmark (a user's file) and
// temporaryRecordingRelativePath (a recording's bare file name in
// "Recordings"); the format does not enforce it. Nothing is checked on
// reading: the store checks the version, the restore the rest.
struct ProjectSnapshot {
    static constexpr std::int64_t currentSchemaVersion = 1;

    ProjectSnapshot(std::int64_t schemaVersion, std::optional<QByteArray> sourceBookmark,
        std::optional<QString> temporaryRecordingRelativePath, QString displayName, double sourceDuration,
        TimeSelection selection, ExportConfiguration exportConfiguration, bool loopEnabled,
        std::optional<CaptureMixRecoverySnapshot> captureMix, QDateTime savedAt);

    bool operator==(const ProjectSnapshot&) const = default;

    std::int64_t schemaVersion;
    // Opaque bytes; on Linux our own record of the file's path and identity.
    std::optional<QByteArray> sourceBookmark;
    std::optional<QString> temporaryRecordingRelativePath;
    QString displayName;
    // Seconds.
    double sourceDuration;
    TimeSelection selection;
    ExportConfiguration exportConfiguration;
    bool loopEnabled;
    std::optional<CaptureMixRecoverySnapshot> captureMix;
    // Written to the whole second.
    QDateTime savedAt;
};

} // namespace belvane

// The recovery file is json::encode(snapshot): one line, keys sorted at every
// level, dates "YYYY-MM-DDTHH:MM:SSZ", the bookmark as Base64, "/" as "\/".
// json::encode throws EncodingError for a NaN or infinity before any byte exists.
template <>
struct belvane::json::Codec<belvane::ProjectSnapshot> {
    static QJsonValue encode(const ProjectSnapshot& snapshot);
    static ProjectSnapshot decode(const QJsonValue& value);
};

template <>
struct belvane::json::Codec<belvane::CaptureMixRecoverySnapshot> {
    static QJsonValue encode(const CaptureMixRecoverySnapshot& mix);
    static CaptureMixRecoverySnapshot decode(const QJsonValue& value);
};

template <>
struct belvane::json::Codec<belvane::CaptureMixRecoverySource> {
    static QJsonValue encode(const CaptureMixRecoverySource& source);
    static CaptureMixRecoverySource decode(const QJsonValue& value);
};
