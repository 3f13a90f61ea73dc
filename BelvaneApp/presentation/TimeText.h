#pragma once

#include <QString>

#include <optional>

namespace belvane {

// Seconds as minutes and seconds: "%02d:%02d.%02d" with hundredths (rounded,
// halves away from zero), "%02d:%02d" without (truncated). Minutes are not
// limited (100:00). A negative value or NaN reads as 0; huge values saturate.
QString formatTime(double seconds, bool includesHundredths);

// Seconds as German words for screen readers ("1 Minute, 15 Sekunden und 46
// Hundertstel"), rounded like formatTime with hundredths so both agree.
QString spokenDuration(double seconds);

// What the user typed into a time field: "m:ss.xx" or plain seconds, a comma
// allowed as the decimal point, blanks only at the ends. No value when the
// text is not a valid, finite, non-negative time.
std::optional<double> parseTimeText(const QString& text);

// A fraction as whole percent, truncated (0.426 reads 42). The small nudge
// keeps binary fractions such as 0.29 from reading one too low.
int wholePercent(double fraction);

} // namespace belvane
