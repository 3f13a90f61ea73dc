#pragma once

#include <QDateTime>
#include <QString>

namespace belvane::audio {

// The name of a recorded document: the prefix ("Aufnahme ", "Systemaudio ")
// followed by the date, abbreviated, and the time, shortened, in the user's
// locale (for example "Systemaudio 21. Dez. 2026, 07:30").
QString recordingDisplayName(const QString& prefix, const QDateTime& when);

} // namespace belvane::audio
