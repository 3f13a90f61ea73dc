#pragma once

#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneAudio/capture/OutputPickerService.h"
#include "BelvaneAudio/storage/AppDirectories.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace belvane {

class InstanceLock;

// What the composition root reads of its process. Tests hand in their own.
struct AppLaunch {
    QStringList arguments;
    qint64 processIdentifier = 0;
    QString temporaryDirectory;
    // Where the readiness line goes: standard error.
    int diagnosticsDescriptor = 2;

    // This process: Qt's arguments (its own options already taken out), its
    // id and the temporary folder ($TMPDIR or /tmp). Needs the application object.
    static AppLaunch current();
};

// The program's composition root, made once on the main thread before any
// window: it chooses the working folders from the launch arguments, makes the
// folders this process's own, builds the audio services and the view model in
// a fixed order, starts the view model's background work and records either
// the view model or why start-up failed. Exactly one of model() and
// startupError() is set. Everything lives until the container goes.
class AppContainer final {
public:
    explicit AppContainer(AppLaunch launch = AppLaunch::current());
    ~AppContainer();
    AppContainer(const AppContainer&) = delete;
    AppContainer& operator=(const AppContainer&) = delete;

    // Null only when start-up failed.
    EditorViewModel* model() const { return m_model.get(); }
    // The German reason start-up stopped; absent on success.
    const std::optional<QString>& startupError() const { return m_startupError; }

    // Who asks the user which output a system-audio recording takes: the
    // window hands in its dialog (OutputChooserDialog::chooser) once it exists.
    // Until then, and in runs without a window (the release smoke test),
    // the default output is taken without asking. A question already open
    // stays with the chooser that asked it.
    void setOutputChooser(OutputPickerService::Chooser chooser);

    // Whole arguments, case-sensitive, first rule wins: "--ui-testing" works in
    // <temporary>/BelvaneUITests-<processIdentifier>, "--release-smoke-test" in
    // <temporary>/BelvaneReleaseSmoke, anything else in the user's data folder
    // + "Belvane". The two test folders lie in a folder other users can write
    // to, so each is made mode 0700 and refused when it is a link or belongs to
    // another user. Throws that refusal or the error of AppDirectories.
    static AppDirectories resolveDirectories(const QStringList& arguments, qint64 processIdentifier,
                                             const QString& temporaryDirectory);

    static QString uiTestingArgument() { return QStringLiteral("--ui-testing"); }
    static QString releaseSmokeTestArgument() { return QStringLiteral("--release-smoke-test"); }
    // The 14 bytes the release smoke test waits for.
    static QByteArray readinessMarker() { return QByteArrayLiteral("BELVANE_READY\n"); }

private:
    void build(const AppDirectories& directories);

    // Declared before the model, so both outlive it.
    std::unique_ptr<QSettings> m_defaults;
    std::unique_ptr<InstanceLock> m_lock;
    // The chooser the picker asks now; shared with the picker's forwarding chooser.
    std::shared_ptr<OutputPickerService::Chooser> m_outputChooser =
        std::make_shared<OutputPickerService::Chooser>(OutputPickerService::defaultOutputChooser());
    std::unique_ptr<EditorViewModel> m_model;
    std::optional<QString> m_startupError;
};

} // namespace belvane
