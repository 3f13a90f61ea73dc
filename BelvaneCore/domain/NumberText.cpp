/*
 * Formats double and float through one shared template, so each type gets its own shortest digits.
 */
#include "BelvaneCore/domain/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace belvane {

namespace {

template <class F>
QString shortestText(F value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    const F magnitude = std::fabs(value);
    // Zero fails the lower bound and needs its own test. The upper bound is exclusive: 2^53 itself
    // is written with an exponent.
    const bool plain = magnitude == 0 || (magnitude >= F(1e-4) && magnitude < F(9007199254740992.0));
    std::array<char, 64> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
        plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    // Fixed notation gives "10" for 10.0, hence the added ".0"; 10.13 already has its point.
    if (plain && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString numberText(double value)
{
    return shortestText(value);
}

QString numberText(float value)
{
    return shortestText(value);
}

} // namespace belvane
