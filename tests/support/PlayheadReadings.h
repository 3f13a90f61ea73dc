#pragma once

#include "tests/support/RunTask.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace belvane::test {

// Seconds since the play began, and the position read then.
using PlayheadReadings = std::vector<std::pair<double, double>>;

// Reads `position` every 100 ms for `span`, letting the event loop run between.
inline PlayheadReadings readPlayhead(const std::function<double()>& position, std::chrono::milliseconds span)
{
    PlayheadReadings readings;
    QElapsedTimer played;
    played.start();
    while (played.elapsed() < span.count()) {
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
        readings.emplace_back(static_cast<double>(played.elapsed()) / 1000.0, position());
    }
    return readings;
}

// A playhead that follows the sound: the private server's null sink may start
// a new stream up to about 2 s late, so the position may wait for the sound
// first; once it has left `from`, it never stands still for 0.3 s and keeps
// pace with the clock on the wall.
inline void expectKeepsPace(const PlayheadReadings& readings, double from)
{
    const auto moving = std::find_if(readings.begin(), readings.end(), [from](const auto& r) { return r.second > from + 0.1; });
    ASSERT_NE(moving, readings.end()) << "the position never moved";
    ASSERT_LT(moving->first, 2.6) << "the sound starts within the sink's own delay";
    double still = 0;
    for (auto it = moving; it + 1 != readings.end(); ++it) {
        still = (it + 1)->second > it->second ? 0 : still + ((it + 1)->first - it->first);
        EXPECT_LT(still, 0.3) << "the position stood at " << it->second << " s after " << (it + 1)->first << " s";
    }
    const auto& last = readings.back();
    EXPECT_NEAR(last.second - moving->second, last.first - moving->first, 0.3) << "it keeps pace";
}

} // namespace belvane::test
