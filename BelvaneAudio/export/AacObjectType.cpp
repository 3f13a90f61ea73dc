/*
 * Finds the MPEG-4 audio object type in two steps: a scan locates the first byte of the
 * AudioSpecificConfig, then the leading bits there are decoded. Input without a plausible
 * descriptor is taken as a bare config starting at 0, and an empty one gives 0.
 */
#include "BelvaneAudio/export/AacObjectType.h"

#include <cstddef>

namespace belvane::audio {

namespace {

constexpr std::uint8_t decoderSpecificInfoTag = 5;
constexpr int escapeObjectType = 31;

// Where the AudioSpecificConfig starts: after the first DecoderSpecificInfo tag
// whose length and payload are plausible, else at 0.
std::size_t audioSpecificConfigStart(std::span<const std::uint8_t> bytes)
{
    const std::size_t n = bytes.size();
    if (n < 3)
        return 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] != decoderSpecificInfoTag)
            continue;
        std::size_t length = 0;
        std::size_t lengthBytes = 0;
        for (std::size_t j = i + 1; j < n && lengthBytes < 4; ++j) {
            ++lengthBytes;
            // Each length byte carries seven bits, and a set top bit means another follows: 0x80
            // 0x80 0x80 0x05 gives 5, 0x81 0x00 gives 128.
            length = length * 128 + (bytes[j] & 0x7FU);
            if ((bytes[j] & 0x80U) == 0)
                break;
        }
        const std::size_t payload = i + 1 + lengthBytes;
        // A first byte above 7 means a non-zero object type in its top five bits.
        if (payload < n && length > 0 && payload + length <= n && bytes[payload] > 7)
            return payload;
    }
    return 0;
}

} // namespace

int aacObjectType(std::span<const std::uint8_t> configuration)
{
    const std::size_t start = audioSpecificConfigStart(configuration);
    if (start >= configuration.size())
        return 0;
    const int type = configuration[start] >> 3;
    if (type != escapeObjectType)
        return type;
    if (configuration.size() - start < 2)
        return escapeObjectType;
    // The escaped type is 32 plus the next six bits: 0xF8 0x20 gives 31, then 32 + (0 | 1) = 33.
    return 32 + (((configuration[start] & 7) * 8) | (configuration[start + 1] >> 5));
}

} // namespace belvane::audio
