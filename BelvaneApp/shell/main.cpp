#include "BelvaneApp/shell/AppContainer.h"
#include "BelvaneApp/shell/AppIdentity.h"
#include "BelvaneApp/shell/SessionGuard.h"
#include "BelvaneApp/shell/BelvaneCommands.h"
#include "BelvaneApp/shell/ProjectLifecycleCoordinator.h"
#include "BelvaneApp/dialogs/DialogDestinationChooser.h"
#include "BelvaneApp/shell/StartupFailureView.h"
#include "BelvaneApp/shell/UITestEnvironmentBridge.h"
#include "BelvaneApp/shell/WindowDirtyStateBridge.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/window/EditorWindowView.h"
#include "BelvaneApp/dialogs/OutputChooserDialog.h"
#include "BelvaneAudio/media/MediaLog.h"

#include <QApplication>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

QCoro::Task<std::optional<QUrl>> noDestination()
{
    co_return std::nullopt;
}

// The release smoke test's standard error holds its readiness line alone, so
// Qt's own messages are dropped there; elsewhere Qt writes them as usual.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// Decided before the application exists, whose construction may already talk.
bool asksForSmokeTest(int argc, char** argv)
{
    const QString flag = belvane::AppContainer::releaseSmokeTestArgument();
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == flag)
            return true;
    }
    return false;
}

// Before a window exists, the program tells the user on standard output.
void tell(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Qt ends the process when it finds no display, with an English message that
// names a plugin; the program says in German what is missing first.
bool hasGraphicalSession()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("DISPLAY");
}

// The review's save dialog is the view model's own.
belvane::ProjectLifecycleCoordinator::Providers lifecycleProviders(belvane::EditorViewModel* model,
                                                                    belvane::SessionGuard& sessionGuard)
{
    belvane::ProjectLifecycleCoordinator::Providers providers;
    providers.destination = [model = QPointer<belvane::EditorViewModel>(model)](belvane::ExportFileType type,
                                                                               QString name) {
        return model ? model->exports().chooseExportDestination(type, std::move(name)) : noDestination();
    };
    providers.quit = [&sessionGuard] { sessionGuard.quitNow(); };
    return providers;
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
    belvane::SessionGuard::blockSessionSignals();
    const bool smokeTest = asksForSmokeTest(argc, argv);
    if (smokeTest)
        qInstallMessageHandler(dropMessage);
    belvane::silenceMediaLog();
    if (!hasGraphicalSession()) {
        tell(QStringLiteral("Belvane braucht eine grafische Sitzung (X11 oder Wayland)."));
        return 1;
    }
    // No display name: Qt would append it to the window's title ("Belvane* — Belvane").
    QApplication::setApplicationName(QStringLiteral("Belvane"));
    QApplication application(argc, argv);
    belvane::applyDesktopIdentity();
    QTranslator qtTexts;
    installGermanQtTexts(application, qtTexts);

    belvane::SessionGuard sessionGuard;
    belvane::AppContainer container;
    if (smokeTest) {
        if (!container.model()) {
            tell(QStringLiteral("Belvane konnte nicht starten: ") + container.startupError().value_or(QString()));
            return 1;
        }
        letStartupFinish(*container.model());
        return 0;
    }

    const auto quit = [&sessionGuard] { sessionGuard.requestQuit(); };
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<belvane::ProjectLifecycleCoordinator> lifecycle;
    if (belvane::EditorViewModel* model = container.model()) {
        auto editor = std::make_unique<belvane::EditorWindowView>(model);
        model->exports().setExportDestinationChooser(std::make_shared<belvane::DialogDestinationChooser>());
        // System audio is recorded from the output the user picks in the window.
        container.setOutputChooser(belvane::OutputChooserDialog::chooser(editor.get()));
        new belvane::BelvaneCommands(editor.get(), model, editor->undoStack(),
                                     [window = editor.get()] { window->requestOpenFile(); }, quit);
        sessionGuard.setModel(model);

        lifecycle = std::make_unique<belvane::ProjectLifecycleCoordinator>(lifecycleProviders(model, sessionGuard));
        lifecycle->setModel(model);
        sessionGuard.setQuitReply([coordinator = lifecycle.get()] { return coordinator->quitReply(); });
        sessionGuard.setBeforeQuit([coordinator = lifecycle.get()] { coordinator->allowQuit(); });
        new belvane::WindowDirtyStateBridge(editor.get(), model, lifecycle.get());
        belvane::applyUITestEnvironment(editor.get());
        window = std::move(editor);
    } else {
        window = belvane::StartupFailureView::makeWindow(container.startupError().value_or(QString()));
        new belvane::BelvaneCommands(window.get(), nullptr, nullptr, {}, quit);
    }
    window->show();
    const int status = QApplication::exec();
    window.reset();
    sessionGuard.setQuitReply({});
    sessionGuard.setBeforeQuit({});
    lifecycle.reset();
    return status;
}
