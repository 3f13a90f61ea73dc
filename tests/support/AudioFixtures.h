#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace belvane::test {

// Audio files made by the `ffmpeg` program at test time, each made once and kept
// in the build tree's fixture folder (BELVANE_TEST_CACHE_DIR) under a name
// derived from its description, so repeated runs cost nothing.

enum class FixtureSignal {
    sine,    // amplitude × sin(2π·frequency·t)
    silence, // digital zero
    noise,   // white noise of the given amplitude, the same on every run
    pulse,   // silence with a 10 ms burst of ±amplitude (a square at `frequency`) at pulseAt
    square,  // ±amplitude square wave at `frequency`
};

enum class FixtureContainer {
    wav,     // 16-bit PCM
    wavFloat,// 32-bit float PCM
    mp3,     // LAME, 192 kbit/s
    m4a,     // AAC-LC in the ipod muxer
    aiff,    // 16-bit big-endian PCM
    aifc,    // AIFF-C with 32-bit float
    caf,     // 16-bit PCM
    cafFloat,// 32-bit float, as the recordings are written
};

struct AudioFixtureSpec {
    FixtureSignal signal = FixtureSignal::sine;
    FixtureContainer container = FixtureContainer::wav;
    int sampleRate = 44100;
    int channels = 2;
    double seconds = 2.0;
    double frequency = 440.0;
    double amplitude = 0.5;
    double pulseAt = 1.5;
    // Stereo only: the right channel stays silent.
    bool leftOnly = false;
    // Exact length in frames instead of `seconds` when > 0.
    std::int64_t frames = 0;
};

// The file for a description, made on first use. Fails the running test (and
// returns an empty path) when ffmpeg fails.
QString audioFixture(const AudioFixtureSpec& spec);

// The file extension used for a container ("wav", "mp3", "m4a", "aiff", "aifc", "caf").
QString fixtureExtension(FixtureContainer container);

// A file made from an lavfi source description (for example
// "aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=5") with the given output options,
// for signals the descriptions above cannot express. `fileName` names it and
// gives the extension; the cache key also holds the source and the options.
QString lavfiFixture(const QString& fileName, const QString& source, const QStringList& outputOptions = {});

// A copy of a fixture cut after `keepFraction` of its bytes, as a crash or an
// interrupted download leaves it.
QString truncatedAudioFixture(const AudioFixtureSpec& spec, double keepFraction);
QString truncatedCopy(const QString& path, double keepFraction);

// A file with the given bytes and name in the fixture folder (for non-audio
// content behind an audio extension, or an ffconcat list named ".mp3").
QString textFixture(const QString& fileName, const QByteArray& content);

// An AIFF or AIFF-C file (`container`) whose COMM chunk claims 2^31 sample
// frames; FFmpeg answers its header with INT_MIN.
QString oversizedFrameCountFixture(FixtureContainer container);

// An ALAC file ("*.m4a") whose edit list box claims more bytes than it holds;
// FFmpeg answers a seek in it with a bare -1.
QString brokenEditListAlacFixture();

// An MPEG-4 file ("*.m4a") with a video track and no audio track.
QString videoOnlyFixture();

// An AAC file whose samples are encrypted (CENC), as protected content is stored.
QString encryptedAacFixture();

// ffprobe's -show_streams -show_format answer as JSON: "format" and the first
// audio stream under "stream"; empty when ffprobe fails.
QJsonObject probe(const QString& path);

// The whole file decoded by the ffmpeg program to 32-bit float samples,
// interleaved, at the file's own rate and channel count; empty on failure.
QByteArray decodeWithFfmpeg(const QString& path);
// Frames [first, first + count) of a decode from the file's start.
QByteArray decodeWithFfmpeg(const QString& path, std::int64_t first, std::int64_t count);

// Gives a finished file its name in the fixture folder unless another process
// already placed one there; the temporary is gone afterwards. A file under
// that name is never rewritten, so a reader sees it whole or not at all.
// False when the name holds no file afterwards.
bool placeFixture(const QString& temporary, const QString& target);

// The fixture folder in the build tree.
QString fixtureDirectory();

// A fresh empty folder below the build tree for one test's own files.
QString scratchDirectory(const QString& name);

} // namespace belvane::test
