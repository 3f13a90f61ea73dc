#include "BelvaneApp/shell/AppContainer.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneAudio/media/MediaLog.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdio>

namespace {

// The system writes no log: Qt's own warnings would otherwise reach standard
// error, where the release smoke test expects its readiness line alone.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// Until the window exists, the program tells the user on standard output.
void tell(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Qt ends the process when it finds no display; with its messages silenced the
// user would see no reason, so the program says so itself first.
bool hasGraphicalSession()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("DISPLAY");
}

QCoro::Task<> finishStartup(belvane::EditorViewModel& model, bool& finished, QEventLoop& loop)
{
    QCoro::Task<> joining = model.joinBackgroundTasks();
    co_await std::move(joining);
    finished = true;
    loop.quit();
}

// The smoke test ends the program right after start-up; the work started then
// ends first, so nothing is cut off in the middle of a file.
void letStartupFinish(belvane::EditorViewModel& model)
{
    bool finished = false;
    QEventLoop loop;
    QCoro::Task<> finishing = finishStartup(model, finished, loop);
    if (!finished)
        loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(dropMessage);
    belvane::silenceMediaLog();
    if (!hasGraphicalSession()) {
        tell(QStringLiteral("Belvane braucht eine grafische Sitzung (X11 oder Wayland)."));
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("Belvane"));
    QApplication application(argc, argv);

    const belvane::AppContainer container;
    if (!container.model()) {
        tell(QStringLiteral("Belvane konnte nicht starten: ") + container.startupError().value_or(QString()));
        return 1;
    }
    if (QCoreApplication::arguments().contains(belvane::AppContainer::releaseSmokeTestArgument())) {
        letStartupFinish(*container.model());
        return 0;
    }
    tell(QStringLiteral("Belvane ist gestartet, aber sein Fenster gibt es noch nicht. Das Programm wird beendet."));
    return 0;
}
