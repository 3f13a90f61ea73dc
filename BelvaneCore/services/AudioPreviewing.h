#pragma once

#include "BelvaneCore/domain/TimeSelection.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace belvane {

// Plays the selection of a local file, named by its path (implemented by
// SelectionPreviewPlayer).
// A class that overrides only one play() brings the other in with
// `using AudioPreviewing::play;`.
class AudioPreviewing {
public:
    virtual ~AudioPreviewing() = default;

    // Throws on failure.
    virtual QCoro::Task<> play(QString path, TimeSelection selection, bool loop) = 0;
    // Fade lengths in seconds. The default plays without fades.
    virtual QCoro::Task<> play(QString path, TimeSelection selection, bool loop,
                               double fadeInDuration, double fadeOutDuration);
    virtual QCoro::Task<> pause() = 0;
    // Throws on failure.
    virtual QCoro::Task<> resume() = 0;
    // Position in seconds. The default does nothing.
    virtual QCoro::Task<> seek(double position);
    // Playback position in seconds; the default knows none.
    virtual QCoro::Task<std::optional<double>> currentTime();
    virtual QCoro::Task<> stop() = 0;
};

} // namespace belvane
