#include "tests/support/WindowSession.h"

#include "tests/support/AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace belvane::test {

QStringList missingSessionTools()
{
    QStringList missing;
    for (const char* tool : {"xvfb-run", "openbox", "wmctrl", "xdotool", "import"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    }
    return missing;
}

QString freshSessionHome(const QString& name)
{
    const QString home = scratchDirectory(name);
    QDir(home).removeRecursively();
    for (const char* folder : {"/tmp", "/data", "/cache", "/config"})
        QDir().mkpath(home + QLatin1String(folder));
    return home;
}

QString sessionScreenshotFolder()
{
    return QStringLiteral(BELVANE_TEST_HOME) + QStringLiteral("/screenshots");
}

ChildProcessResult runWindowSession(const char* script, const QString& program, const QString& home, const QString& file,
                                    std::chrono::milliseconds timeout)
{
    const QString shots = sessionScreenshotFolder();
    QDir().mkpath(shots);
    const QString path = home + QStringLiteral("/session.sh");
    QFile scriptFile(path);
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(script) < 0)
        return {};
    scriptFile.close();
    return runChildProcess(QStringLiteral("xvfb-run"),
                           {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x900x24"),
                            QStringLiteral("sh"), path, program, home, QFileInfo(file).absoluteFilePath(), shots},
                           timeout);
}

QString sessionValue(const QString& output, const QString& key)
{
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QStringLiteral("<missing>");
}

} // namespace belvane::test
