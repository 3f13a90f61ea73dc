/*
 * Turns Qt's warnings into test failures by swapping the process-wide message handler at the start
 * of a test and putting Qt's own back at its end. The handler prints each message first, then lets
 * debug, info and listed harmless texts pass.
 */
#include "tests/support/QtMessageGuard.h"

#include <QByteArray>

#include <cstdio>

namespace belvane::test {

namespace {

struct KnownMessage {
    const char* text;
    const char* why;
};

// Each entry is Qt talking about itself, not about a fault of ours.
constexpr KnownMessage kKnownHarmless[] = {
    {"This plugin does not support propagateSizeHints()",
     "the offscreen platform has no window manager to pass size hints to"},
    {"This plugin does not support raise()", "the offscreen platform has no window stack to raise a window in"},
    {"This plugin does not support grabbing the keyboard",
     "the offscreen platform has no keyboard to grab; popups grab it when they open"},
};

// As Qt's own handler writes it, honouring QT_MESSAGE_PATTERN.
void writeAsQtDoes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    // Qt aborts the process once the handler returns from a fatal message, so the line is pushed
    // out now.
    std::fflush(stderr);
}

void failOnWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    writeAsQtDoes(type, context, message);
    if (type == QtDebugMsg || type == QtInfoMsg || QtMessageGuard::isKnownHarmless(message))
        return;
    // A non-fatal failure: the test is marked failed but keeps running.
    ADD_FAILURE() << "Qt said: " << message.toStdString();
}

} // namespace

void QtMessageGuard::OnTestStart(const testing::TestInfo&)
{
    qInstallMessageHandler(failOnWarning);
}

void QtMessageGuard::OnTestEnd(const testing::TestInfo&)
{
    qInstallMessageHandler(nullptr);
}

bool QtMessageGuard::isKnownHarmless(const QString& message)
{
    for (const KnownMessage& known : kKnownHarmless) {
        // The whole text must match; a listed sentence with anything added still fails the test.
        if (message == QLatin1String(known.text))
            return true;
    }
    return false;
}

} // namespace belvane::test
