#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>

namespace belvane::audio {

// Seconds of a tick count in a time base. Divided, not multiplied by the
// rounded reciprocal: 446292 ticks at 1/44100 must read 10.12 s, not
// 10.120000000000001 s, or a tolerance edge moves.
inline double secondsOf(std::int64_t ticks, AVRational timeBase)
{
    return static_cast<double>(ticks) * timeBase.num / timeBase.den;
}

} // namespace belvane::audio
