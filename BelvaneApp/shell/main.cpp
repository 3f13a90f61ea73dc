#include "BelvaneApp/shell/AppContainer.h"
#include "BelvaneApp/shell/AppDelegate.h"
#include "BelvaneApp/shell/BelvaneCommands.h"
#include "BelvaneApp/shell/SavePanelBridge.h"
#include "BelvaneApp/shell/StartupFailureView.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/window/EditorWindowView.h"
#include "BelvaneApp/shell/OutputChooserDialog.h"
#include "BelvaneAudio/media/MediaLog.h"

#include <QApplication>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

// The system writes no log: Qt's own warnings would otherwise reach standard
// error, where the release smoke test expects its readiness line alone.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// Before a window exists, the program tells the user on standard output.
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

// Qt's own texts (dialog buttons, context menus, key names) in German.
void installGermanQtTexts(QApplication& application, QTranslator& translator)
{
    if (translator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(&translator);
}

} // namespace

int main(int argc, char** argv)
{
    belvane::AppDelegate::blockSessionSignals();
    qInstallMessageHandler(dropMessage);
    belvane::silenceMediaLog();
    if (!hasGraphicalSession()) {
        tell(QStringLiteral("Belvane braucht eine grafische Sitzung (X11 oder Wayland)."));
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("Belvane"));
    QApplication application(argc, argv);
    QTranslator qtTexts;
    installGermanQtTexts(application, qtTexts);

    belvane::AppDelegate delegate;
    belvane::AppContainer container;
    const bool smokeTest = QCoreApplication::arguments().contains(belvane::AppContainer::releaseSmokeTestArgument());
    if (smokeTest) {
        if (!container.model()) {
            tell(QStringLiteral("Belvane konnte nicht starten: ") + container.startupError().value_or(QString()));
            return 1;
        }
        letStartupFinish(*container.model());
        return 0;
    }

    const auto quit = [&delegate] { delegate.requestQuit(); };
    std::unique_ptr<QMainWindow> window;
    if (belvane::EditorViewModel* model = container.model()) {
        auto editor = std::make_unique<belvane::EditorWindowView>(model);
        model->setExportDestinationChooser(std::make_shared<belvane::SavePanelBridge>());
        // System audio is recorded from the output the user picks in the window.
        container.setOutputChooser(belvane::OutputChooserDialog::chooser(editor.get()));
        new belvane::BelvaneCommands(editor.get(), model, editor->undoStack(), quit);
        delegate.setModel(model);
        window = std::move(editor);
    } else {
        window = std::make_unique<QMainWindow>();
        window->setWindowTitle(QStringLiteral("Belvane"));
        window->setCentralWidget(new belvane::StartupFailureView(container.startupError().value_or(QString())));
        new belvane::BelvaneCommands(window.get(), nullptr, nullptr, quit);
    }
    window->show();
    const int status = QApplication::exec();
    window.reset();
    return status;
}
