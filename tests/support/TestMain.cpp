#include "tests/support/QtMessageGuard.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Tests never see the user's own folders: data, cache, settings and the
// runtime folder live in the build tree.
void useTestHome()
{
    const QString home = QStringLiteral(BELVANE_TEST_HOME);
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_DATA_HOME", "/data"},
        {"XDG_CACHE_HOME", "/cache"},
        {"XDG_CONFIG_HOME", "/config"},
        {"XDG_RUNTIME_DIR", "/runtime"},
    };
    for (const auto& [variable, folder] : folders) {
        const QString path = home + QLatin1String(folder);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, QFile::encodeName(path));
    }
}

} // namespace

// Every test program runs inside a Qt application so coroutines, timers and
// queued calls behave as they do in the program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useTestHome();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("BelvaneTests"));
    testing::InitGoogleTest(&argc, argv);
    // A Qt warning raised while a test runs is that test's fault; gtest owns its listeners.
    testing::UnitTest::GetInstance()->listeners().Append(new belvane::test::QtMessageGuard);
    return RUN_ALL_TESTS();
}
