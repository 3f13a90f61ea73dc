/*
 * Turns seconds into displayed and spoken text, and typed text back into seconds. The formatting
 * side first reduces the time to one whole count and then splits it by division, so the fields
 * cannot disagree. The parsing side splits at the colon, reads minutes as an integer and seconds
 * as a decimal number, and reports bad input as an empty optional.
 */
#include "BelvaneApp/presentation/TimeText.h"

#include <QByteArray>
#include <QStringList>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace belvane {

namespace {

// Largest double below 2^63, so the cast to int64 is always defined.
constexpr double kSaturation = 9.2e18;

std::int64_t saturatedCount(double value)
{
    // Negated so that NaN, which fails every comparison, also gives 0.
    if (!(value >= 0))
        return 0;
    if (!(value < kSaturation))
        value = kSaturation;
    return static_cast<std::int64_t>(value);
}

std::int64_t hundredthsOf(double seconds)
{
    if (!(seconds >= 0))
        return 0;
    // Rounding before the split carries into all fields: 59.996 becomes 6000 hundredths and shows
    // as 01:00.00, not 00:60.00.
    return saturatedCount(std::round(seconds * 100));
}

// The C locale's number syntax whatever the user's locale, consuming the whole text.
std::optional<double> parseCNumber(const QByteArray& text)
{
    // strtod skips leading blanks, so "1: 5" has to be refused here.
    if (text.isEmpty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (cLocale == locale_t(nullptr))
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(text.constData(), &end, cLocale);
    freelocale(cLocale);
    // A number followed by anything else stops short of the end, so "5s" is refused.
    if (end != text.constData() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseWholeMinutes(const QByteArray& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tested before the multiplication, because signed overflow is undefined.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // "-0" passes as 0, "-1" does not.
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

} // namespace

QString formatTime(double seconds, bool includesHundredths)
{
    if (includesHundredths) {
        const std::int64_t h = hundredthsOf(seconds);
        return QString::asprintf("%02lld:%02lld.%02lld", static_cast<long long>(h / 6000),
                                 static_cast<long long>((h / 100) % 60), static_cast<long long>(h % 100));
    }
    // Truncated, so 59.99 shows as 00:59 until the second is complete.
    const std::int64_t whole = saturatedCount(std::trunc(seconds >= 0 ? seconds : 0));
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}

QString spokenDuration(double seconds)
{
    const std::int64_t h = hundredthsOf(seconds);
    const std::int64_t m = h / 6000;
    const std::int64_t s = (h / 100) % 60;
    const std::int64_t c = h % 100;
    QString text = QString::number(m) + (m == 1 ? QStringLiteral(" Minute, ") : QStringLiteral(" Minuten, "))
                   + QString::number(s) + (s == 1 ? QStringLiteral(" Sekunde") : QStringLiteral(" Sekunden"));
    if (c != 0)
        text += QStringLiteral(" und ") + QString::number(c) + QStringLiteral(" Hundertstel");
    return text;
}

std::optional<double> parseTimeText(const QString& text)
{
    QString cleaned = text.trimmed();
    cleaned.replace(QLatin1Char(','), QLatin1Char('.'));
    if (cleaned.isEmpty())
        return std::nullopt;
    const QStringList pieces = cleaned.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (pieces.size() == 1) {
        const auto value = parseCNumber(pieces[0].toUtf8());
        // strtod also accepts "nan" and "inf"; the two extra tests refuse them.
        if (!value || !(*value >= 0) || !std::isfinite(*value))
            return std::nullopt;
        return *value;
    }
    if (pieces.size() != 2)
        return std::nullopt;
    const auto minutes = parseWholeMinutes(pieces[0].toUtf8());
    // Keeps minutes whose count of seconds would not fit into 64 bits out.
    if (!minutes || *minutes > std::numeric_limits<std::int64_t>::max() / 60)
        return std::nullopt;
    const auto secs = parseCNumber(pieces[1].toUtf8());
    // After a colon the seconds must stay below 60: "1:60" is refused, while a plain "90" is
    // valid. "1:15,46" gives 60 + 15.46 = 75.46.
    if (!secs || !(*secs >= 0) || !(*secs < 60))
        return std::nullopt;
    const double result = static_cast<double>(*minutes) * 60 + *secs;
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

int wholePercent(double fraction)
{
    // 0.29 * 100 comes out just below 29 in binary; the nudge lifts it over before truncation.
    const double scaled = std::trunc(fraction * 100 + 0.00001);
    // NaN would pass both limit tests below and reach the cast, which is undefined for it.
    if (std::isnan(scaled))
        return 0;
    if (scaled <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (scaled >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(scaled);
}

} // namespace belvane
