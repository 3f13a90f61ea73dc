/*
 * Makes the benchmarks' files under "bench-fixtures" in the current directory, so runs share them
 * only when started from the same place. Audio is generated once and reused for as long as its
 * file exists, while a scratch folder is emptied at each request.
 */
#include "bench/support/BenchFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

#include <cerrno>

namespace belvane::bench {

namespace {

QString folder()
{
    const QString path = QDir::currentPath() + QStringLiteral("/bench-fixtures");
    QDir().mkpath(path);
    return path;
}

} // namespace

QString noiseFile(int seconds, const QString& extension)
{
    const QString target = folder() + QStringLiteral("/noise-%1s.%2").arg(seconds).arg(extension);
    if (QFile::exists(target))
        return target;
    // The process id keeps two runs from writing the same partial file. As the name no longer ends
    // in the extension, the format is given to ffmpeg explicitly with "-f".
    const QString temporary = target + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid());
    QStringList codec {"-c:a", "pcm_s16le", "-f", "wav"};
    if (extension == QLatin1String("mp3"))
        codec = {"-c:a", "libmp3lame", "-b:a", "192k", "-f", "mp3"};
    else if (extension == QLatin1String("m4a"))
        codec = {"-c:a", "aac", "-b:a", "192k", "-f", "ipod"};
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                              QStringLiteral("anoisesrc=d=%1:c=pink:r=44100:a=0.3").arg(seconds), "-ac", "2"}
                     + codec + QStringList {temporary});
    const bool made = ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
    // link(2) never rewrites a file another run placed meanwhile.
    const QByteArray from = QFile::encodeName(temporary);
    // An existing target counts as success, since another run finished the same file first. The
    // temporary name is removed in either case; a placed file lives on under its target name.
    const bool placed = made && (::link(from.constData(), QFile::encodeName(target).constData()) == 0 || errno == EEXIST);
    ::unlink(from.constData());
    return placed ? target : QString();
}

QString scratchFolder(const QString& name)
{
    const QString path = folder() + QStringLiteral("/scratch-") + name;
    // Deletes whatever an earlier run left under this name, so a name must not be asked for again
    // while its folder is in use.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

} // namespace belvane::bench
