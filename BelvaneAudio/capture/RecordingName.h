#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace belvane::audio {

// The name of a recorded document: the prefix ("Aufnahme ", "Systemaudio ")
// followed by the date, abbreviated, and the time, shortened, in the user's
// locale (for example "Systemaudio 21. Dez. 2026, 07:30"). Under the C or
// POSIX locale, which has no language of its own, the German forms are used,
// as everywhere else in the program.
QString recordingDisplayName(const QString& prefix, const QDateTime& when, const QLocale& locale = QLocale());

} // namespace belvane::audio
