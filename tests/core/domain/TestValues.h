/*
 * Builds dates, audio documents and input devices from the few values a test cares about and fills
 * the rest with constants.
 */
#pragma once

#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/domain/AudioInputDevice.h"

#include <QTimeZone>

// Small builders for the values the core tests share.
namespace belvane::testing {

inline QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), QTimeZone::utc());
}

// Documents built here differ only in duration.
inline AudioDocument documentWithDuration(double duration)
{
    return AudioDocument(QUuid::fromString(u"8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6"),
        QUrl::fromLocalFile(QStringLiteral("/home/u/a b.mp3")), QStringLiteral("a b"), duration, 44100.0, 2, false,
        utc(2024, 5, 1, 12, 34, 56));
}

// The name follows from the id, so 7 gives "Device 7". Mind the order of the flags: a fixed false
// sits between isAlive and isVirtual.
inline AudioInputDevice device(std::uint32_t id, bool isDefault, bool isAlive, bool isVirtual)
{
    return AudioInputDevice(id, QStringLiteral("Device %1").arg(id), std::nullopt, isDefault, isAlive, false, isVirtual, 1,
        48000.0);
}

} // namespace belvane::testing
