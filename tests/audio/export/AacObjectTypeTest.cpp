/*
 * Feeds byte sequences to `aacObjectType` and compares the object type it reads, from a bare
 * configuration as well as from one wrapped in descriptors.
 */
#include "BelvaneAudio/export/AacObjectType.h"
#include "tests/support/RowNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace belvane::audio {
namespace {

struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    // 0 where there are no bytes to read.
    int objectType;
};

using test::PrintTo;

class AacObjectTypeTest : public testing::TestWithParam<Case> {};

TEST_P(AacObjectTypeTest, ReadsTheObjectType)
{
    EXPECT_EQ(aacObjectType(GetParam().bytes), GetParam().objectType);
}

// The type is in the first five bits: 0x12 is 00010 010, so 2. The value 31 announces six more
// bits added to 32: 0xF9 0x40 is 11111 001010..., so 32 + 10 = 42; without a second byte it stays
// 31. In the full descriptor the configuration 0x12 0x10 follows tag 0x05 and its length. A 0x05
// inside a bare configuration must not pass for that tag.
INSTANTIATE_TEST_SUITE_P(Configurations, AacObjectTypeTest,
    testing::Values(
        Case{"FullDescriptor",
            {0x03, 0x80, 0x80, 0x80, 0x22, 0x00, 0x00, 0x00, 0x04, 0x80, 0x80, 0x80, 0x14, 0x40, 0x15, 0x00, 0x18,
                0x00, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x03, 0xE8, 0x00, 0x05, 0x80, 0x80, 0x80, 0x02, 0x12, 0x10,
                0x06, 0x80, 0x80, 0x80, 0x01, 0x02},
            2},
        Case{"BareLowComplexity", {0x12, 0x10}, 2},
        Case{"FfmpegExtradata", {0x12, 0x10, 0x56, 0xE5, 0x00}, 2},
        Case{"EscapedObjectType", {0xF9, 0x40}, 42},
        Case{"EscapeWithoutSecondByte", {0xF8}, 31},
        Case{"MainProfile", {0x0A, 0x10, 0x56, 0xE5, 0x00}, 1},
        Case{"HighEfficiency", {0x2B, 0x92, 0x08, 0x00}, 5},
        Case{"TagFollowedBySmallPayloadReadsFromStart", {0x12, 0x05, 0x01, 0x05}, 2},
        Case{"TagFollowedByTagValueReadsFromStart", {0x28, 0x05, 0x01, 0x07, 0x00}, 5},
        Case{"Empty", {}, 0}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace belvane::audio
