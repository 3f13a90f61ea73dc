/*
 * Checks how encoder failures become an `ExportError`: `drainEncoder` and `checkEncoding` both
 * have to keep the code of the failed call and put it into words.
 */
#include "BelvaneAudio/export/EncoderDrain.h"

#include "BelvaneCore/domain/ExportError.h"

#include <gtest/gtest.h>

namespace belvane::audio {
namespace {

// An encoder that was never opened answers every receive with EINVAL: a real
// error, which must not pass for "needs more input".
TEST(EncoderDrain, failsTheExportWithTheEncodersCode)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    ASSERT_NE(codec, nullptr);
    CodecContextPtr encoder(avcodec_alloc_context3(codec));
    PacketPtr packet = makePacket();
    // Counts the calls of the writer; it must still be 0 after the failure.
    int written = 0;
    const auto write = [&written](AVPacket&) { ++written; };
    try {
        drainEncoder(encoder.get(), packet.get(), write);
        FAIL() << "drained";
    } catch (const ExportError& error) {
        // Compares the whole error including its text. -22 is EINVAL on Linux, negated as FFmpeg
        // does.
        EXPECT_EQ(error, ExportError::encodingFailed(QStringLiteral(
                             "Der AAC-Encoder hat einen Fehler gemeldet. Ein Wert ist ungültig (Fehlercode -22).")));
    }
    EXPECT_EQ(written, 0);
}

TEST(EncoderDrain, keepsTheCodeOfAFailedCall)
{
    // A result that is not negative passes through unchanged, so the call can wrap one whose value
    // is needed.
    EXPECT_EQ(checkEncoding(3, "x"), 3);
    try {
        checkEncoding(AVERROR(ENOSPC), "Die Zieldatei wurde nicht abgeschlossen.");
        FAIL() << "passed";
    } catch (const ExportError& error) {
        // The text handed in comes first, followed by the explanation of the code; ENOSPC is 28 on
        // Linux.
        EXPECT_EQ(error.detail(), QStringLiteral("Die Zieldatei wurde nicht abgeschlossen. Auf dem Datenträger ist "
                                                 "kein Platz mehr frei (Fehlercode -28)."));
    }
}

} // namespace
} // namespace belvane::audio
