/*
 * Makes audio files with the ffmpeg program, caches them in one fixture folder and reads them back
 * through ffprobe and ffmpeg. A spec becomes an lavfi source, codec options and a file name
 * holding a hash of the spec; an existing file of that name is returned, otherwise ffmpeg renders
 * into a temporary that is then placed. Cut and patched variants start from such a file and are
 * written by textFixture. Processes running side by side share the folder, so a final name is
 * given only to a finished file. An empty path stands for failure and passes through the later
 * steps.
 */
#include "tests/support/AudioFixtures.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <cerrno>
#include <cmath>

#include <stdio.h>
#include <unistd.h>

namespace belvane::test {

namespace {

QString signalName(FixtureSignal signal)
{
    switch (signal) {
    case FixtureSignal::sine: return QStringLiteral("sine");
    case FixtureSignal::silence: return QStringLiteral("silence");
    case FixtureSignal::noise: return QStringLiteral("noise");
    case FixtureSignal::pulse: return QStringLiteral("pulse");
    case FixtureSignal::square: return QStringLiteral("square");
    }
    return {};
}

// The muxer is always named with -f, because the extension alone does not settle it: aifc goes
// through the aiff muxer and m4a through ipod.
QStringList codecArguments(FixtureContainer container)
{
    switch (container) {
    case FixtureContainer::wav: return {"-c:a", "pcm_s16le", "-f", "wav"};
    case FixtureContainer::wavFloat: return {"-c:a", "pcm_f32le", "-f", "wav"};
    case FixtureContainer::mp3: return {"-c:a", "libmp3lame", "-b:a", "192k", "-f", "mp3"};
    case FixtureContainer::m4a: return {"-c:a", "aac", "-b:a", "128k", "-f", "ipod"};
    case FixtureContainer::aiff: return {"-c:a", "pcm_s16be", "-f", "aiff"};
    case FixtureContainer::aifc: return {"-c:a", "pcm_f32be", "-f", "aiff"};
    case FixtureContainer::caf: return {"-c:a", "pcm_s16le", "-f", "caf"};
    case FixtureContainer::cafFloat: return {"-c:a", "pcm_f32le", "-f", "caf"};
    }
    return {};
}

// Seventeen significant digits keep every double distinct, so two specs that differ only in the
// last bit still get different expressions and different hashes.
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

// The aevalsrc expression for one channel, as a function of the time t in seconds.
QString channelExpression(const AudioFixtureSpec& spec)
{
    const QString a = number(spec.amplitude);
    const QString f = number(spec.frequency);
    // gte gives 1 or 0, so 2*gte-1 is +1 or -1; where the sine is exactly 0, as at t = 0, the
    // result is +1.
    const QString square = QStringLiteral("(2*gte(sin(2*PI*%1*t),0)-1)").arg(f);
    switch (spec.signal) {
    case FixtureSignal::sine: return QStringLiteral("%1*sin(2*PI*%2*t)").arg(a, f);
    case FixtureSignal::silence: return QStringLiteral("0");
    case FixtureSignal::square: return a + QLatin1Char('*') + square;
    // between is 1 inside the window and 0 outside: pulseAt 1.5 sounds from 1.5 to 1.51 s. The
    // square's phase runs from t = 0, not from the start of the burst, and at 440 Hz the 10 ms
    // hold 4.4 periods.
    case FixtureSignal::pulse:
        return QStringLiteral("%1*between(t,%2,%3)*%4")
            .arg(a, number(spec.pulseAt), number(spec.pulseAt + 0.01), square);
    // sourceFilter writes the noise expression itself, since that one needs the channel index.
    case FixtureSignal::noise: return {};
    }
    return {};
}

// An exact frame count wins over seconds; without one, 2.0 s at 44100 Hz give 88200 frames.
std::int64_t frameCount(const AudioFixtureSpec& spec)
{
    if (spec.frames > 0)
        return spec.frames;
    return std::llround(spec.seconds * spec.sampleRate);
}

QString sourceFilter(const AudioFixtureSpec& spec)
{
    const QString rate = QString::number(spec.sampleRate);
    // The source runs one second longer than needed, and atrim in audioFixture cuts it to the
    // exact frame. For 88200 frames at 44100 Hz it is 3 s long, so rounding of the duration cannot
    // leave the file a frame short.
    const QString duration = number(static_cast<double>(frameCount(spec)) / spec.sampleRate + 1.0);
    // Each channel gets its own expression: FFmpeg's upmix would lower a copied mono signal by 3 dB.
    QStringList exprs;
    for (int c = 0; c < spec.channels; ++c) {
        // random gives values from 0 to 1, so 2*random-1 spans -1 to 1 and an amplitude of 0.5
        // keeps the noise between -0.5 and 0.5. Its argument picks the slot that holds the
        // generator's state.
        if (spec.signal == FixtureSignal::noise)
            exprs << QStringLiteral("%1*(2*random(%2)-1)").arg(number(spec.amplitude), QString::number(c));
        else
            exprs << (spec.leftOnly && c > 0 ? QStringLiteral("0") : channelExpression(spec));
    }
    // The layout must have as many channels as there are expressions, so a spec is expected to
    // hold one or two channels.
    const QString layout = spec.channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo");
    // The quotes keep the commas inside gte(...) and between(...) from being read as separators
    // between filters; the bar separates the channels' expressions.
    return QStringLiteral("aevalsrc=exprs='%1':s=%2:d=%3:c=%4").arg(exprs.join(QLatin1Char('|')), rate, duration, layout);
}

// The text behind the hash in a fixture's name. A new spec field that changes the file must be
// added here, or two different specs would share one cached file. The container's number is
// included because wav and wavFloat, like caf and cafFloat, have the same extension. Length enters
// as frames, so 2.0 s at 44100 Hz and frames = 88200 name the same file.
QString describe(const AudioFixtureSpec& spec)
{
    return QStringList {signalName(spec.signal), fixtureExtension(spec.container),
                        QString::number(static_cast<int>(spec.container)), QString::number(spec.sampleRate),
                        QString::number(spec.channels), QString::number(frameCount(spec)), number(spec.frequency),
                        number(spec.amplitude), number(spec.pulseAt), QString::number(spec.leftOnly)}
        .join(QLatin1Char('|'));
}

// Twelve hex digits are 48 bits of the digest: short enough for a file name, long enough to keep a
// folder of fixtures apart.
QString shortHash(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
}

// Runs ffmpeg into a private temporary name and places the result, so test
// processes running side by side never see half a file.
QString makeWithFfmpeg(const QString& fileName, const QStringList& arguments)
{
    // A file that already has the name is returned without comparing the arguments. Callers with a
    // fixed name, such as "alac.m4a", must change it when they change their arguments.
    const QString target = fixtureDirectory() + QLatin1Char('/') + fileName;
    if (QFile::exists(target))
        return target;
    // The temporary lies in the same folder because a hard link cannot cross file systems. The
    // UUID keeps processes making the same fixture apart.
    const QString temporary = fixtureDirectory() + QStringLiteral("/.tmp-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('-') + fileName;
    const ChildProcessResult ffmpeg = runChildProcess(
        QStringLiteral("ffmpeg"),
        QStringList {"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments + QStringList {temporary},
        std::chrono::minutes(2));
    // ADD_FAILURE marks the test as failed but lets it run on, so the caller still receives the
    // empty path.
    if (!ffmpeg.finished || ffmpeg.exitCode != 0) {
        ADD_FAILURE() << "ffmpeg failed for " << fileName.toStdString() << ": " << ffmpeg.standardError.toStdString();
        QFile::remove(temporary);
        return {};
    }
    placeFixture(temporary, target);
    return target;
}

// A tool's standard output; empty unless it ran and succeeded.
QByteArray toolOutput(const QString& program, const QStringList& arguments)
{
    const ChildProcessResult result = runChildProcess(program, arguments, std::chrono::minutes(2));
    if (!result.finished || result.exitCode != 0)
        return {};
    return result.standardOutput;
}

} // namespace

bool placeFixture(const QString& temporary, const QString& target)
{
    // link(2) gives the finished file its name in one step and refuses a name
    // that is taken. QFile::rename would copy over a name taken since its own
    // check, truncating the file another process is reading.
    const QByteArray from = QFile::encodeName(temporary);
    const bool placed = ::link(from.constData(), QFile::encodeName(target).constData()) == 0;
    // errno is read before the unlink, which may change it. A taken name counts as success:
    // another process has placed its file there.
    const bool taken = !placed && errno == EEXIST;
    ::unlink(from.constData());
    return placed || taken;
}

QString fixtureDirectory()
{
    const QString directory = QStringLiteral(BELVANE_TEST_CACHE_DIR);
    QDir().mkpath(directory);
    return directory;
}

QString scratchDirectory(const QString& name)
{
    // The process id keeps test processes running side by side out of each other's folder. Since
    // ids are reused, anything left under the same name is removed first.
    const QString directory = QStringLiteral(BELVANE_TEST_CACHE_DIR) + QStringLiteral("/../test-scratch/") + name
        + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid());
    QDir(directory).removeRecursively();
    QDir().mkpath(directory);
    // Resolves the ".." and any symbolic links. canonicalPath is empty for a missing folder, so
    // this has to follow mkpath.
    return QDir(directory).canonicalPath();
}

QString fixtureExtension(FixtureContainer container)
{
    switch (container) {
    case FixtureContainer::wav:
    case FixtureContainer::wavFloat: return QStringLiteral("wav");
    case FixtureContainer::mp3: return QStringLiteral("mp3");
    case FixtureContainer::m4a: return QStringLiteral("m4a");
    case FixtureContainer::aiff: return QStringLiteral("aiff");
    case FixtureContainer::aifc: return QStringLiteral("aifc");
    case FixtureContainer::caf:
    case FixtureContainer::cafFloat: return QStringLiteral("caf");
    }
    return {};
}

// A default spec gives "sine-44100hz-2ch-", twelve hex digits and ".wav": the readable part is for
// people, the hash tells the specs apart.
QString audioFixture(const AudioFixtureSpec& spec)
{
    const QString fileName = QStringLiteral("%1-%2hz-%3ch-%4.%5")
                                 .arg(signalName(spec.signal), QString::number(spec.sampleRate),
                                      QString::number(spec.channels), shortHash(describe(spec)),
                                      fixtureExtension(spec.container));
    // end_sample is the first frame left out, so 88200 keeps frames 0 to 88199.
    QStringList arguments {"-f", "lavfi", "-i", sourceFilter(spec), "-af",
                           QStringLiteral("atrim=end_sample=%1").arg(frameCount(spec)), "-ac",
                           QString::number(spec.channels), "-ar", QString::number(spec.sampleRate)};
    arguments += codecArguments(spec.container);
    return makeWithFfmpeg(fileName, arguments);
}

QString lavfiFixture(const QString& fileName, const QString& source, const QStringList& outputOptions)
{
    // The name is split at its last dot so that the hash goes before the extension: "a.b.mp3"
    // becomes "a.b-", the hash and ".mp3".
    const QFileInfo name(fileName);
    const QString cached = QStringLiteral("%1-%2.%3")
                               .arg(name.completeBaseName(),
                                    shortHash(source + QLatin1Char('|') + outputOptions.join(QLatin1Char('|'))),
                                    name.suffix());
    return makeWithFfmpeg(cached, QStringList {"-f", "lavfi", "-i", source} + outputOptions);
}

QString truncatedAudioFixture(const AudioFixtureSpec& spec, double keepFraction)
{
    return truncatedCopy(audioFixture(spec), keepFraction);
}

QString truncatedCopy(const QString& source, double keepFraction)
{
    // An empty path from a failed audioFixture does not open, so it is handed on as empty; the
    // failure was already reported there.
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = input.readAll();
    // The cast rounds down: half of 1001 bytes keeps 500.
    const auto keep = static_cast<qsizetype>(static_cast<double>(bytes.size()) * keepFraction);
    // The fraction is part of the name, so cuts of different length from one source do not replace
    // each other.
    return textFixture(QStringLiteral("truncated-%1-").arg(QString::number(keepFraction)) + QFileInfo(source).fileName(),
                       bytes.left(keep));
}

QString textFixture(const QString& fileName, const QByteArray& content)
{
    const QString target = fixtureDirectory() + QLatin1Char('/') + fileName;
    QFile file(target);
    // Only the size is compared, so new content of the same length needs a new file name.
    if (file.exists() && file.size() == content.size())
        return target;
    const QString temporary = target + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size()) {
        ADD_FAILURE() << "cannot write fixture " << fileName.toStdString();
        return {};
    }
    // Closing writes out what QFile still buffers; the rename must come after it, or a reader
    // could find the file short under its final name.
    out.close();
    // A name holding other bytes is replaced whole, in one step.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temporary);
        ADD_FAILURE() << "cannot place fixture " << fileName.toStdString();
        return {};
    }
    return target;
}

namespace {

// A copy of `source` in the fixture folder with the 32-bit big-endian field at
// `offset` bytes after the first `box` tag set to `value`.
QString patchedCopy(const QString& source, const QString& name, const QByteArray& box, qsizetype offset, quint32 value)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = input.readAll();
    const qsizetype at = bytes.indexOf(box);
    // The whole field must lie before the end: with the tag at byte 12 and offset 10 it covers
    // bytes 22 to 25, so the file needs at least 26. The offset counts from the tag's first byte
    // and may be negative.
    if (at < 0 || at + offset + 4 > bytes.size()) {
        ADD_FAILURE() << "no " << box.toStdString() << " in " << source.toStdString();
        return {};
    }
    // Highest byte first: the shifts are 24, 16, 8 and 0, so 156 is written as 00 00 00 9C.
    for (int i = 0; i < 4; ++i)
        bytes[at + offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    return textFixture(name, bytes);
}

} // namespace

// Meant for aiff and aifc, whose files carry a COMM chunk; when the tag is not found, patchedCopy
// fails the test.
QString oversizedFrameCountFixture(FixtureContainer container)
{
    AudioFixtureSpec spec;
    spec.container = container;
    const QString extension = fixtureExtension(container);
    // COMM: tag, size, channels (2 bytes), then the frame count.
    return patchedCopy(audioFixture(spec), QStringLiteral("oversized-frame-count.") + extension, "COMM", 10,
                       0x80000000U);
}

QString brokenEditListAlacFixture()
{
    const QString source = makeWithFfmpeg(QStringLiteral("alac.m4a"),
                                          {"-f", "lavfi", "-i", "sine=f=440:d=3", "-ac", "2", "-c:a", "alac", "-f", "ipod"});
    // The box size stands before its tag.
    return patchedCopy(source, QStringLiteral("broken-edit-list.m4a"), "edts", -4, 156);
}

QString videoOnlyFixture()
{
    return makeWithFfmpeg(QStringLiteral("video-only.m4a"),
                          {"-f", "lavfi", "-i", "color=c=black:s=16x16:d=2", "-c:v", "mpeg4", "-f", "ipod"});
}

QString encryptedAacFixture()
{
    return makeWithFfmpeg(QStringLiteral("encrypted-aac.m4a"),
                          {"-f", "lavfi", "-i", "aevalsrc=exprs='0.5*sin(2*PI*440*t)':s=44100:d=3", "-ac", "2",
                           "-c:a", "aac", "-encryption_scheme", "cenc-aes-ctr", "-encryption_key",
                           "76a6c65c5ea762046bd749a2e632ccbb", "-encryption_kid",
                           "a7e61c373e219033c21091fa607bf3b8", "-f", "ipod"});
}

QJsonObject probe(const QString& path)
{
    const QByteArray output = toolOutput(QStringLiteral("ffprobe"),
        {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", path});
    if (output.isEmpty())
        return {};
    const QJsonObject all = QJsonDocument::fromJson(output).object();
    QJsonObject result {{QStringLiteral("format"), all.value(QStringLiteral("format"))}};
    // The first audio stream wins. A file without one, such as videoOnlyFixture's, gives "format"
    // but no "stream".
    for (const QJsonValue& stream : all.value(QStringLiteral("streams")).toArray()) {
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QStringLiteral("audio")) {
            result.insert(QStringLiteral("stream"), stream);
            break;
        }
    }
    return result;
}

// No rate or channel option is passed, so none is converted. Each sample takes 4 bytes: 2 s of
// stereo at 44100 Hz come back as 705600 bytes.
QByteArray decodeWithFfmpeg(const QString& path)
{
    return toolOutput(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "f32le", "-"});
}

QByteArray decodeWithFfmpeg(const QString& path, std::int64_t first, std::int64_t count)
{
    // end_sample is exclusive, so first 1000 and count 500 give frames 1000 to 1499; fewer come
    // back if the file ends earlier.
    const QString trim = QStringLiteral("atrim=start_sample=%1:end_sample=%2").arg(first).arg(first + count);
    return toolOutput(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-af", trim, "-f", "f32le", "-"});
}

} // namespace belvane::test
