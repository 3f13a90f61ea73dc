/*
 * Sets FFmpeg's process-wide log level once, even when several threads make the first call
 * together.
 */
#include "BelvaneAudio/media/MediaLog.h"

extern "C" {
#include <libavutil/log.h>
}

namespace belvane {

void silenceMediaLog()
{
    static const bool silenced = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)silenced;
}

} // namespace belvane
