#pragma once

#include <QString>

namespace belvane::bench {

// A noise file of `seconds` at 44.1 kHz stereo made once by the ffmpeg
// program in the build tree ("mp3", "m4a" or "wav"); empty when ffmpeg fails.
QString noiseFile(int seconds, const QString& extension);

// A fresh empty folder in the build tree.
QString scratchFolder(const QString& name);

} // namespace belvane::bench
