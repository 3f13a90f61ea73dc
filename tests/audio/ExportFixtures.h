#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

namespace belvane::test {

// Runs the ffmpeg program with the given arguments (after -y -v error); true
// when it succeeded.
bool runFfmpeg(const QStringList& arguments);

// Makes an audio file from an lavfi source description, for example
// "sine=frequency=440:sample_rate=44100:duration=5", with extra output options.
QString makeAudio(const QTemporaryDir& dir, const QString& name, const QString& source,
                  const QStringList& outputOptions = {});

// ffprobe's -show_streams -show_format answer as JSON: "format" and the first
// audio stream under "stream".
QJsonObject probe(const QString& path);

// The whole file decoded by the ffmpeg program to 32-bit float samples,
// interleaved, at the file's own rate and channel count.
QByteArray decodeWithFfmpeg(const QString& path);
// Frames [first, first + count) of a decode from the file's start.
QByteArray decodeWithFfmpeg(const QString& path, std::int64_t first, std::int64_t count);

} // namespace belvane::test
