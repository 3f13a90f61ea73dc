// The shared time texts: written times in both forms, the spoken words for
// screen readers, what a time field accepts, and whole percent.
#include "BelvaneApp/presentation/TimeText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>
#include <optional>
#include <vector>

namespace belvane {
namespace {

// NaN compares false with every number, itself included, so a plain range check lets it through.
// The tables below pin that it counts as zero.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The two texts may disagree by a whole second or minute, because one form rounds and the other
// truncates.
struct FormatCase {
    double seconds;
    const char* withHundredths;
    const char* withoutHundredths;
};

TEST(TimeText, formatTimeRoundsHundredthsAndTruncatesWholeSeconds)
{
    // 75.456 s is 7545.6 hundredths, rounded to 7546 and shown as 01:15.46. Rounding comes before
    // the split into fields: 59.996 s becomes 6000 hundredths and carries into 01:00.00, while the
    // short form cuts to 00:59. Minutes never roll over into hours, so 3600 s stays 60:00.
    const std::vector<FormatCase> cases = {
        {75.456, "01:15.46", "01:15"},
        {0.125, "00:00.13", "00:00"},
        {0.004, "00:00.00", "00:00"},
        {0.49999999999999994, "00:00.50", "00:00"},
        {59.994, "00:59.99", "00:59"},
        {59.996, "01:00.00", "00:59"},
        {3600, "60:00.00", "60:00"},
        {6000, "100:00.00", "100:00"},
        {5999.999, "100:00.00", "99:59"},
        {-3, "00:00.00", "00:00"},
        {kNaN, "00:00.00", "00:00"},
        {-kInfinity, "00:00.00", "00:00"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(formatTime(row.seconds, true), QString::fromUtf8(row.withHundredths)) << row.seconds;
        EXPECT_EQ(formatTime(row.seconds, false), QString::fromUtf8(row.withoutHundredths)) << row.seconds;
    }
}

TEST(TimeText, hugeTimesSaturateInsteadOfFailing)
{
    // 9.3e16 s is 9.3e18 hundredths, just above the largest signed 64-bit integer (about 9.22e18),
    // so an unclamped conversion would already overflow there.
    for (const double huge : {kInfinity, 1e300, 9.3e16}) {
        EXPECT_FALSE(formatTime(huge, true).isEmpty()) << huge;
        EXPECT_FALSE(formatTime(huge, false).isEmpty()) << huge;
        EXPECT_TRUE(spokenDuration(huge).contains(QStringLiteral("Minuten"))) << huge;
    }
    // Two different inputs beyond the limit give one text, which shows that both end at the same
    // ceiling.
    EXPECT_EQ(formatTime(kInfinity, false), formatTime(1e300, false));
}

struct SpokenCase {
    double seconds;
    const char* text;
};

TEST(TimeText, spokenDurationNamesMinutesSecondsAndHundredthsInGerman)
{
    // Hundredths are spoken only when they are not zero, and exactly 1 takes the singular "Minute"
    // or "Sekunde". 59.996 s rounds up before it is split, so nobody hears "60 Sekunden".
    const std::vector<SpokenCase> cases = {
        {0, "0 Minuten, 0 Sekunden"},
        {1.0, "0 Minuten, 1 Sekunde"},
        {61, "1 Minute, 1 Sekunde"},
        {120, "2 Minuten, 0 Sekunden"},
        {75.456, "1 Minute, 15 Sekunden und 46 Hundertstel"},
        {1.01, "0 Minuten, 1 Sekunde und 1 Hundertstel"},
        {5.5, "0 Minuten, 5 Sekunden und 50 Hundertstel"},
        {59.996, "1 Minute, 0 Sekunden"},
        {-2, "0 Minuten, 0 Sekunden"},
        {kNaN, "0 Minuten, 0 Sekunden"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(spokenDuration(row.seconds), QString::fromUtf8(row.text)) << row.seconds;
}

struct ParseCase {
    const char* text;
    std::optional<double> seconds;
};

TEST(TimeText, parseTimeTextReadsMinutesAndSecondsOrPlainSeconds)
{
    // Both point and comma separate decimals: "1:30,5" is 60 + 30.5 = 90.5. Exponents and
    // hexadecimal floats count as numbers too, so "0x1p3" is 1 × 2³ = 8. A minus sign passes only
    // before a zero part, as in "-0:30".
    const std::vector<ParseCase> cases = {
        {"1:30", 90},
        {"01:05.25", 65.25},
        {"1:30,5", 90.5},
        {"0:59.999", 59.999},
        {"120:00", 7200},
        {"2,5", 2.5},
        {"75", 75},
        {"1e2", 100},
        {"  1:30\n", 90},
        {"+1:30", 90},
        {"-0:30", 30},
        {"1:-0", 60},
        {"1:5", 65},
        {"0x1p3", 8},
        {"+5", 5},
    };
    for (const auto& row : cases) {
        const auto parsed = parseTimeText(QString::fromUtf8(row.text));
        // An empty optional must not be dereferenced, so a refused text ends the test here.
        ASSERT_TRUE(parsed.has_value()) << row.text;
        EXPECT_DOUBLE_EQ(*parsed, *row.seconds) << row.text;
    }
}

TEST(TimeText, parseTimeTextRefusesWhatIsNoTime)
{
    // Seconds after a colon must stay below 60. 153722867280912931 minutes are 9223372036854775860
    // seconds, 53 more than a signed 64-bit integer holds, so the limit applies to the product and
    // not only to the digits.
    const std::vector<const char*> refused = {
        "",      "   ",   "1:60",  "-1:30", "-5",  ":30",  "1:",     "1:2:3",  "1::2",
        "1.5:30", "1 :30", "1: 30", "1.5.5", "abc", "inf", "nan",    "1:nan",  "1:inf",
        "99999999999999999999:00", "153722867280912931:00", "1e400", "5s", "5\t5", "\xef\xbc\x95",
    };
    for (const char* text : refused)
        EXPECT_EQ(parseTimeText(QString::fromUtf8(text)), std::nullopt) << text;
}

TEST(TimeText, parseTimeTextIgnoresTheUsersLocale)
{
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // The next setlocale call may overwrite the string behind the returned pointer, so the name is
    // copied before the locale changes.
    const std::string saved = before ? before : "C";
    // A locale with a decimal comma would make strtod stop at the point.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German UTF-8 locale is generated; scripts/install-deps.sh generates de_DE.UTF-8";
    EXPECT_EQ(parseTimeText(QStringLiteral("1:30.5")), std::optional(90.5));
    EXPECT_EQ(parseTimeText(QStringLiteral("2.25")), std::optional(2.25));
    // The locale belongs to the whole process, so later tests would inherit the German one. The
    // checks above are EXPECTs, which carry on after a failure and still reach this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

struct PercentCase {
    double fraction;
    int percent;
};

TEST(TimeText, wholePercentTruncatesWithoutReadingOneTooLow)
{
    // 0.29 * 100 is 28.999999999999996 in doubles, which plain truncation would read as 28. The
    // rows widened from float are off by more and must still come out whole, yet 0.999 stays 99.
    // Infinities clamp to the limits of int.
    const std::vector<PercentCase> cases = {
        {0.426, 42}, {0.999, 99}, {8, 800}, {0.29, 29}, {1.15, 115}, {0.57, 57},
        {static_cast<double>(0.01F), 1}, {static_cast<double>(0.29F), 29}, {0, 0},
        {kNaN, 0}, {kInfinity, std::numeric_limits<int>::max()}, {-kInfinity, std::numeric_limits<int>::min()},
    };
    for (const auto& row : cases)
        EXPECT_EQ(wholePercent(row.fraction), row.percent) << row.fraction;
}

} // namespace
} // namespace belvane
