#pragma once

#include "BelvaneCore/json/Json.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <functional>

namespace belvane {

// One opened or recorded audio file as the rest of the system knows it. Fixed
// after construction; the constructor stores a negative or NaN duration as 0.
class AudioDocument {
public:
    AudioDocument(QUuid id, QUrl url, QString displayName, double duration, double sampleRate, std::int64_t channelCount,
        bool isTemporaryRecording, QDateTime createdAt);

    const QUuid& id() const { return m_id; }
    const QUrl& url() const { return m_url; }
    const QString& displayName() const { return m_displayName; }
    // Seconds.
    double duration() const { return m_duration; }
    // Hz.
    double sampleRate() const { return m_sampleRate; }
    std::int64_t channelCount() const { return m_channelCount; }
    // True for a recording kept in the application's own "Recordings" folder.
    bool isTemporaryRecording() const { return m_isTemporaryRecording; }
    const QDateTime& createdAt() const { return m_createdAt; }

    bool operator==(const AudioDocument&) const = default;

private:
    friend struct json::Codec<AudioDocument>;
    struct Unchecked {};
    AudioDocument(Unchecked, QUuid id, QUrl url, QString displayName, double duration, double sampleRate,
        std::int64_t channelCount, bool isTemporaryRecording, QDateTime createdAt);

    QUuid m_id;
    QUrl m_url;
    QString m_displayName;
    double m_duration = 0;
    double m_sampleRate = 0;
    std::int64_t m_channelCount = 0;
    bool m_isTemporaryRecording = false;
    QDateTime m_createdAt;
};

size_t qHash(const AudioDocument& document, size_t seed = 0) noexcept;

} // namespace belvane

// Keys "id", "url", "displayName", "duration", "sampleRate", "channelCount",
// "isTemporaryRecording", "createdAt", all required; the duration is read as it stands.
template <>
struct belvane::json::Codec<belvane::AudioDocument> {
    static QJsonValue encode(const AudioDocument& document);
    static AudioDocument decode(const QJsonValue& value);
};

template <>
struct std::hash<belvane::AudioDocument> {
    size_t operator()(const belvane::AudioDocument& document) const noexcept { return belvane::qHash(document); }
};
