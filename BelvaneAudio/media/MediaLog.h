#pragma once

namespace belvane {

// FFmpeg writes its own diagnostics to standard error; the system writes no log,
// so every FFmpeg user calls this before its first libav* call.
void silenceMediaLog();

} // namespace belvane
