#pragma once

#include <cstdint>
#include <span>

namespace belvane::audio {

// The MPEG-4 audio object type (2 is AAC LC) from a codec configuration: either
// a bare AudioSpecificConfig or an elementary stream descriptor holding one
// after its DecoderSpecificInfo tag (5).
int aacObjectType(std::span<const std::uint8_t> configuration);

} // namespace belvane::audio
