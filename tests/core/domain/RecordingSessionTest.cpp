#include "BelvaneCore/domain/RecordingSession.h"

#include <gtest/gtest.h>

#include <limits>

namespace belvane {
namespace {

// Every capture session holds the maximum it is given to 1 to 900 seconds; a
// maximum that is not a number would never end the recording.
TEST(RecordingSession, AMaximumIsHeldToOneSecondToFifteenMinutes)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double given;
        double limited;
    } rows[] = {
        {"half a second", 0.5, 1.0},
        {"thirty seconds", 30.0, 30.0},
        {"exactly the limit", 900.0, 900.0},
        {"a second over", 901.0, 900.0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 900.0},
        {"minus infinity", -inf, 1.0},
        {"infinity", inf, 900.0},
    };
    EXPECT_EQ(RecordingSession::longestDuration, 900.0);
    for (const auto& row : rows)
        EXPECT_EQ(RecordingSession::limitedDuration(row.given), row.limited) << row.name;
}

} // namespace
} // namespace belvane
