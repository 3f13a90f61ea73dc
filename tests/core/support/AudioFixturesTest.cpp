#include "tests/support/AudioFixtures.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace belvane::test {

namespace {

// Several test processes place the same fixtures at the same instants while
// they and the parent read them back: a reader must find each file whole or
// not at all, never cut short or rewritten in place.
constexpr int racers = 8;
constexpr int rounds = 6;
constexpr qint64 roundSpacingMs = 150;
constexpr qsizetype fixtureBytes = 8 * 1024 * 1024;
const QString childFlag = QStringLiteral("--fixture-race-child");

QByteArray roundContent(int round)
{
    QByteArray bytes(fixtureBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31 + round * 7 + i / 4096) & 0xff);
    return bytes;
}

QString roundTarget(const QString& folder, int round)
{
    return folder + QStringLiteral("/raced-%1.bin").arg(round);
}

// Empty when the file is absent or whole; otherwise what was wrong with it.
QString readFault(const QString& path, const QByteArray& expected)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes == expected)
        return {};
    return QStringLiteral("%1 held %2 of %3 bytes or other bytes").arg(path).arg(bytes.size()).arg(expected.size());
}

void waitUntil(qint64 epochMs)
{
    while (QDateTime::currentMSecsSinceEpoch() < epochMs) {
    }
}

// What one racing process does: for each round it writes its own copy, waits
// for the round's instant, places it and reads the result back at once.
int raceAsChild(const QString& folder, qint64 startMs)
{
    for (int round = 0; round < rounds; ++round) {
        const QByteArray content = roundContent(round);
        const QString temporary = folder + QStringLiteral("/.tmp-%1-%2").arg(QCoreApplication::applicationPid()).arg(round);
        QFile out(temporary);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            return 2;
        out.close();
        waitUntil(startMs + round * roundSpacingMs);
        if (!placeFixture(temporary, roundTarget(folder, round)) || QFile::exists(temporary))
            return 3;
        for (int read = 0; read < 10; ++read) {
            const QString fault = readFault(roundTarget(folder, round), content);
            if (!fault.isEmpty()) {
                fprintf(stderr, "%s\n", qPrintable(fault));
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

TEST(AudioFixtures, racingProcessesNeverShowAPartialFixture)
{
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype flag = arguments.indexOf(childFlag);
    if (flag >= 0) {
        // Started by the test below: its exit code is the verdict.
        std::_Exit(raceAsChild(arguments.value(flag + 1), arguments.value(flag + 2).toLongLong()));
    }

    const QString folder = scratchDirectory(QStringLiteral("fixture-race"));
    // Late enough for every child to have started and written its first copy.
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch() + 2000;
    std::vector<ChildProcessResult> results(racers);
    std::vector<std::thread> children;
    for (int i = 0; i < racers; ++i) {
        children.emplace_back([&results, i, folder, startMs] {
            results[i] = runChildProcess(QCoreApplication::applicationFilePath(),
                                         {QStringLiteral("--gtest_filter=AudioFixtures.racingProcessesNeverShowAPartialFixture"),
                                          childFlag, folder, QString::number(startMs)},
                                         std::chrono::minutes(1));
        });
    }
    QStringList faults;
    const qint64 endMs = startMs + rounds * roundSpacingMs + 200;
    for (int round = 0; round < rounds; ++round) {
        const QByteArray content = roundContent(round);
        const qint64 roundEndMs = round + 1 < rounds ? startMs + (round + 1) * roundSpacingMs : endMs;
        while (QDateTime::currentMSecsSinceEpoch() < roundEndMs) {
            const QString fault = readFault(roundTarget(folder, round), content);
            if (!fault.isEmpty())
                faults << fault;
        }
    }
    for (std::thread& child : children)
        child.join();

    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    for (const ChildProcessResult& result : results) {
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    }
    for (int round = 0; round < rounds; ++round) {
        QFile placed(roundTarget(folder, round));
        ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
        EXPECT_EQ(placed.readAll(), roundContent(round)) << "round " << round;
    }
    QDir(folder).removeRecursively();
}

} // namespace belvane::test
