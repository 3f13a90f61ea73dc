/*
 * Turns libav* return codes into export errors and uses that to empty an encoder packet by packet,
 * reusing the caller's one packet.
 */
#include "BelvaneAudio/export/EncoderDrain.h"

#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneCore/domain/ExportError.h"

namespace belvane::audio {

int checkEncoding(int rc, const char* what)
{
    if (rc < 0)
        throw ExportError::encodingFailed(PlatformError::fromFfmpeg(rc, QString::fromUtf8(what)).description());
    return rc;
}

void drainEncoder(AVCodecContext* encoder, AVPacket* packet, const std::function<void(AVPacket&)>& write)
{
    for (;;) {
        const int rc = avcodec_receive_packet(encoder, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return;
        checkEncoding(rc, "Der AAC-Encoder hat einen Fehler gemeldet.");
        write(*packet);
        // The packet is released after `write` returns, so the callback must not keep a reference
        // to its data beyond the call.
        av_packet_unref(packet);
    }
}

} // namespace belvane::audio
