/*
 * Checks how PlatformError::fromFfmpeg turns an FFmpeg code into a German message while keeping
 * the number and the source. A table pairs codes with the expected reason, and one test body
 * builds the full sentence around it. The codes are FFmpeg's own tags, negated errno values and
 * numbers that fit neither, which must fall back to a general text.
 */
#include "BelvaneAudio/platform/PlatformError.h"

extern "C" {
#include <libavutil/error.h>
}

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

namespace belvane {
namespace {

// text is the bare reason, without the closing full stop or the code; the test adds both.
struct FfmpegTextRow {
    const char* name;
    int code;
    const char* text;
};

class FfmpegErrorText : public testing::TestWithParam<FfmpegTextRow> {};

// The user reads German only, and the code number stays for a report.
TEST_P(FfmpegErrorText, isGermanWithTheCode)
{
    const FfmpegTextRow& row = GetParam();
    const PlatformError error = PlatformError::fromFfmpeg(row.code, QStringLiteral("Die Datei kann nicht geöffnet werden."));
    // The parts are the caller's sentence, a space, the reason and the code. For -1 the message
    // ends in "Die Daten sind ungültig oder beschädigt (Fehlercode -1)." The reasons hold umlauts,
    // hence fromUtf8.
    EXPECT_EQ(error.description(), QStringLiteral("Die Datei kann nicht geöffnet werden. ") + QString::fromUtf8(row.text)
                                       + QStringLiteral(" (Fehlercode %1).").arg(row.code));
    // The code stays as FFmpeg gave it, negative, and is not turned back into an errno value.
    EXPECT_EQ(error.code(), row.code);
    EXPECT_EQ(error.source(), PlatformError::Source::ffmpeg);
}

// AVERROR(e) is -e on platforms with positive errno values, so a translator may negate a code to
// look it up. The smallest int has no positive counterpart and negating it overflows, so that row
// demands a check beforehand. Two different codes share the text for an unsupported function,
// which makes the number in the message the way to tell them apart.
INSTANTIATE_TEST_SUITE_P(Codes, FfmpegErrorText,
    testing::Values(FfmpegTextRow{"invalidData", AVERROR_INVALIDDATA, "Die Daten sind ungültig oder beschädigt"},
                    FfmpegTextRow{"endOfFile", AVERROR_EOF, "Die Datei endet vorzeitig"},
                    FfmpegTextRow{"patchesWelcome", AVERROR_PATCHWELCOME, "Diese Funktion wird nicht unterstützt"},
                    FfmpegTextRow{"notImplemented", AVERROR(ENOSYS), "Diese Funktion wird nicht unterstützt"},
                    FfmpegTextRow{"invalidArgument", AVERROR(EINVAL), "Ein Wert ist ungültig"},
                    FfmpegTextRow{"noSuchFile", AVERROR(ENOENT), "Die Datei oder der Ordner wurde nicht gefunden"},
                    FfmpegTextRow{"permissionDenied", AVERROR(EACCES), "Der Zugriff auf die Datei wurde verweigert"},
                    FfmpegTextRow{"noSpace", AVERROR(ENOSPC), "Auf dem Datenträger ist kein Platz mehr frei"},
                    FfmpegTextRow{"inputOutput", AVERROR(EIO),
                                  "Beim Lesen oder Schreiben des Datenträgers ist ein Fehler aufgetreten"},
                    FfmpegTextRow{"decoderNotFound", AVERROR_DECODER_NOT_FOUND,
                                  "Für dieses Audioformat gibt es keinen Decoder"},
                    FfmpegTextRow{"bareMinusOne", -1, "Die Daten sind ungültig oder beschädigt"},
                    FfmpegTextRow{"smallestInt", std::numeric_limits<int>::min(), "Ein unbekannter Fehler ist aufgetreten"},
                    FfmpegTextRow{"unknown", AVERROR_UNKNOWN, "Ein unbekannter Fehler ist aufgetreten"},
                    FfmpegTextRow{"unlisted", -123456, "Ein unbekannter Fehler ist aufgetreten"}),
    [](const testing::TestParamInfo<FfmpegTextRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace belvane
