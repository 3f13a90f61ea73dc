/*
 * Runs the ffmpeg and ffprobe programs to make audio files, describe them and decode them,
 * independent of the project's own audio code. The calls share one process runner that reports
 * success through a flag, and each helper turns a failure into an empty result or false, which
 * callers have to check.
 */
#include "ExportFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace belvane::test {

namespace {

// Sets ok to false when the program does not start, runs longer than two minutes, crashes or exits
// with a code other than 0. The output so far is returned in each case, so look at ok first.
QByteArray runTool(const QString& program, const QStringList& arguments, bool* ok)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(120000);
    *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

} // namespace

bool runFfmpeg(const QStringList& arguments)
{
    bool ok = false;
    // With -y ffmpeg overwrites an existing file instead of asking, which would leave the test
    // waiting.
    runTool(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error")} + arguments, &ok);
    return ok;
}

QString makeAudio(const QTemporaryDir& dir, const QString& name, const QString& source,
                  const QStringList& outputOptions)
{
    const QString path = dir.filePath(name);
    // ffmpeg applies options to the file named after them, so the output options stand between the
    // source and the path.
    const QStringList arguments = QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}
                                  + outputOptions + QStringList{path};
    return runFfmpeg(arguments) ? path : QString();
}

QJsonObject probe(const QString& path)
{
    bool ok = false;
    const QByteArray output = runTool(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
         QStringLiteral("-show_streams"), QStringLiteral("-show_format"), path},
        &ok);
    if (!ok)
        return {};
    const QJsonObject all = QJsonDocument::fromJson(output).object();
    QJsonObject result{{QStringLiteral("format"), all.value(QStringLiteral("format"))}};
    for (const QJsonValue& stream : all.value(QStringLiteral("streams")).toArray()) {
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QStringLiteral("audio")) {
            // Skips other streams, such as a cover picture, and keeps the first audio one. Without
            // any, "stream" is absent.
            result.insert(QStringLiteral("stream"), stream);
            break;
        }
    }
    return result;
}

QByteArray decodeWithFfmpeg(const QString& path)
{
    bool ok = false;
    const QByteArray samples = runTool(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-f"),
         QStringLiteral("f32le"), QStringLiteral("-")},
        &ok);
    return ok ? samples : QByteArray();
}

QByteArray decodeWithFfmpeg(const QString& path, std::int64_t first, std::int64_t count)
{
    bool ok = false;
    // The end is exclusive: first 100 and count 50 give 100 to 150, which is frames 100 to 149.
    const QString trim = QStringLiteral("atrim=start_sample=%1:end_sample=%2").arg(first).arg(first + count);
    const QByteArray samples = runTool(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-af"), trim,
         QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")},
        &ok);
    return ok ? samples : QByteArray();
}

} // namespace belvane::test
