// A playing preview in the real program, as a user starts one: the program
// on a private Xvfb at 1080 x 720, a 4-minute MP3 opened through "Datei
// öffnen", the selection cut to 20 s with the keys, then played into the
// private sound server. Over 5 s of wall time it counts the process's CPU
// time and its threads' context switches (each a wake-up or a preemption).
// The keys and the pointer come from xdotool over XTEST.
#include "bench/support/BenchFigures.h"
#include "bench/support/BenchFixtures.h"
#include "bench/support/ProgramProcess.h"
#include "bench/support/XvfbDisplay.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using belvane::bench::median;
using Clock = std::chrono::steady_clock;

constexpr auto kMeasured = std::chrono::seconds(5);
constexpr int kWindowWidth = 1080;
constexpr int kWindowHeight = 720;

struct Figures {
    std::vector<double> cpuPercent;
    std::vector<double> wakeupsPerSecond;
};

Figures g_figures;

// What a helper program printed; none when it failed or hung.
std::optional<QString> run(const QString& program, const QStringList& arguments, const QString& display,
                           int timeoutMs = 15000)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

std::optional<QString> xdotool(const QStringList& arguments, const QString& display)
{
    return run(QStringLiteral("xdotool"), arguments, display);
}

// The first visible window whose title matches.
std::optional<QString> waitForWindow(const QString& title, const QString& display)
{
    const auto found = xdotool({"search", "--sync", "--onlyvisible", "--name", title}, display);
    if (!found || found->isEmpty())
        return std::nullopt;
    return found->section(QLatin1Char('\n'), 0, 0);
}

bool soundPlays()
{
    const auto inputs = run(QStringLiteral("pactl"), {"list", "short", "sink-inputs"}, QString());
    return inputs && !inputs->isEmpty();
}

// The CPU time (user + system) of the process, in clock ticks.
std::optional<long long> cpuTicks(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    // After the command's name, which may hold spaces; utime and stime are fields 14 and 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// Voluntary and involuntary context switches of all the process's threads.
long long contextSwitches(pid_t pid)
{
    long long sum = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/status"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                sum += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return sum;
}

// The build tree's program, or another build's to compare with.
std::string belvaneProgram()
{
    const QByteArray other = qgetenv("BELVANE_BENCH_PROGRAM");
    return other.isEmpty() ? std::string(BELVANE_PROGRAM) : other.toStdString();
}

// Opens the file in the shown window, cuts the selection to 10...30 s (the
// keys move the active start boundary by a second) and starts the preview.
std::optional<QString> startPreview(const QString& display, const QString& file)
{
    const auto window = waitForWindow(QStringLiteral("^Belvane$"), display);
    if (!window)
        return QStringLiteral("no window appeared");
    xdotool({"windowsize", "--sync", *window, QString::number(kWindowWidth), QString::number(kWindowHeight)}, display);
    xdotool({"windowfocus", "--sync", *window}, display);
    xdotool({"key", "ctrl+o"}, display);
    const auto dialog = waitForWindow(QStringLiteral("^Öffnen$"), display);
    if (!dialog)
        return QStringLiteral("no open dialog appeared");
    xdotool({"windowfocus", "--sync", *dialog}, display);
    xdotool({"type", "--delay", "2", file}, display);
    xdotool({"key", "Return"}, display);
    // The analysis of the file ends well within this.
    QThread::msleep(3000);
    // Into the detail waveform, which takes the keys then.
    xdotool({"mousemove", "--window", *window, "300", "400", "click", "1"}, display);
    xdotool({"key", "--repeat", "10", "--delay", "20", "shift+Right"}, display);
    QThread::msleep(300);
    xdotool({"key", "space"}, display);
    for (int i = 0; i < 50 && !soundPlays(); ++i)
        QThread::msleep(100);
    if (!soundPlays())
        return QStringLiteral("the preview did not start");
    return std::nullopt;
}

void previewCpu(benchmark::State& state)
{
    belvane::bench::XvfbDisplay display;
    if (!display.running()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const QString file = belvane::bench::noiseFile(240, QStringLiteral("mp3"));
    if (file.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the input file");
        return;
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    int runIndex = 0;
    for (auto _ : state) {
        // The keys can arrive before the window takes them on a busy machine: a second try.
        pid_t pid = -1;
        std::optional<QString> failure;
        for (int attempt = 0; attempt < 2 && pid < 0; ++attempt) {
            const QString folder = belvane::bench::scratchFolder(QStringLiteral("preview-%1").arg(runIndex++));
            pid = belvane::bench::spawnProgram(belvaneProgram(), belvane::bench::programEnvironment(display.name(), folder));
            if (pid < 0) {
                failure = QStringLiteral("the program did not start");
                break;
            }
            failure = startPreview(display.name(), file);
            if (failure) {
                belvane::bench::stopProgram(pid);
                pid = -1;
            }
        }
        if (failure) {
            static std::string reason;
            reason = failure->toStdString();
            state.SkipWithError(reason.c_str());
            return;
        }
        // Past the start of the sound and the first frames.
        QThread::msleep(1000);
        const auto ticksBefore = cpuTicks(pid);
        const long long switchesBefore = contextSwitches(pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(kMeasured);
        const auto ticksAfter = cpuTicks(pid);
        const long long switchesAfter = contextSwitches(pid);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const bool stillPlays = soundPlays();
        belvane::bench::stopProgram(pid);
        if (!ticksBefore || !ticksAfter || !stillPlays) {
            state.SkipWithError("the preview ended before the measurement did");
            return;
        }
        g_figures.cpuPercent.push_back(100.0 * static_cast<double>(*ticksAfter - *ticksBefore)
                                       / static_cast<double>(ticksPerSecond) / seconds);
        g_figures.wakeupsPerSecond.push_back(static_cast<double>(switchesAfter - switchesBefore) / seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["cpu-percent"] = median(g_figures.cpuPercent);
    state.counters["wakeups-per-s"] = median(g_figures.wakeupsPerSecond);
}

} // namespace

BENCHMARK(previewCpu)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_figures.cpuPercent.empty()) {
        std::printf("preview-cpu-percent = %.1f with preview-wakeups-per-s = %.0f    (median of %zu; runs:",
                    median(g_figures.cpuPercent), median(g_figures.wakeupsPerSecond), g_figures.cpuPercent.size());
        for (std::size_t i = 0; i < g_figures.cpuPercent.size(); ++i)
            std::printf(" %.1f/%.0f", g_figures.cpuPercent[i], g_figures.wakeupsPerSecond[i]);
        std::printf(")\n");
    }
    return 0;
}
