#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Every test program runs inside a Qt application so coroutines, timers and
// queued calls behave as they do in the program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::tempPath() + QStringLiteral("/belvane-test-runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("BelvaneTests"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
