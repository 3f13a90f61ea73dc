/*
 * Fallbacks for players without fades, seeking or a position; fading play() forwards by virtual
 * call to the subclass's three-argument overload.
 */
#include "BelvaneCore/services/AudioPreviewing.h"

#include <utility>

namespace belvane {

QCoro::Task<> AudioPreviewing::play(QString path, TimeSelection selection, bool loop, double, double)
{
    QCoro::Task<> playing = play(std::move(path), std::move(selection), loop);
    // Awaiting rethrows the inner play()'s failure to this caller.
    co_await std::move(playing);
}

QCoro::Task<> AudioPreviewing::seek(double)
{
    co_return;
}

QCoro::Task<std::optional<double>> AudioPreviewing::currentTime()
{
    co_return std::nullopt;
}

} // namespace belvane
