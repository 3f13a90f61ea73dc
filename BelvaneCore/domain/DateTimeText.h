#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace belvane {

// A moment as the program writes it: the date abbreviated and the time
// shortened, in the given locale ("2. Jan. 2027, 03:05" in German). The C and
// POSIX locales have no language of their own and get the German forms.
QString abbreviatedDateTimeText(const QDateTime& when, const QLocale& locale);

// The same in German whatever the user's locale, for texts that are German
// throughout.
QString germanDateTimeText(const QDateTime& when);

} // namespace belvane
