/*
 * Checks that numberText gives the shortest digits that read back to the same number, with ".0"
 * added to whole numbers written without an exponent.
 */
#include "BelvaneCore/domain/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

using belvane::numberText;

// 0.1 + 0.2 needs 17 digits because it is not the double nearest to 0.3. The sign of -0.0 is kept,
// and 0.0001 stays plain while 0.00001 turns to exponent form.
TEST(NumberText, WritesTheShortestExactFormWithAFractionForWholeNumbers)
{
    const struct {
        const char* name;
        double value;
        const char* text;
    } rows[] = {
        { "whole", 10.0, "10.0" },
        { "two decimals", 10.13, "10.13" },
        { "large whole", 1700000000.0, "1700000000.0" },
        { "all digits a sum needs", 0.1 + 0.2, "0.30000000000000004" },
        { "negative zero", -0.0, "-0.0" },
        { "negative", -2.5, "-2.5" },
        { "smallest without exponent", 0.0001, "0.0001" },
        { "tiny with exponent", 0.00001, "1e-05" },
        { "beyond 2^53 with exponent", 1e16, "1e+16" },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), "nan" },
        { "infinity", -std::numeric_limits<double>::infinity(), "-inf" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(numberText(row.value), QLatin1String(row.text));
    }
}

// Widened to double, 0.1f would print as 0.10000000149011612, so floats need an overload of their
// own.
TEST(NumberText, FloatsUseTheirOwnDigits)
{
    EXPECT_EQ(numberText(0.1f), "0.1");
    EXPECT_EQ(numberText(30.0f), "30.0");
}
