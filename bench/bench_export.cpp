// A 30-second export (cut, fades, AAC encode with padding, verification,
// placement) against the ffmpeg program doing the same cut and encode, and an
// export near the end of a 3-hour MP3 against one near its start.
#include "BelvaneAudio/storage/AppDirectories.h"
#include "BelvaneAudio/export/PreciseAACExporter.h"
#include "bench/support/BenchFixtures.h"
#include "tests/support/RunTask.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

using belvane::AppDirectories;
using belvane::ExportConfiguration;
using belvane::PreciseAACExporter;
using belvane::TimeSelection;
using Clock = std::chrono::steady_clock;

constexpr int kTenMinutes = 600;
constexpr int kThreeHours = 10800;
constexpr double kLength = TimeSelection::maximumDuration;

std::map<std::string, double> g_seconds;

double seconds(Clock::time_point begin)
{
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// One exporter with its own folders, exporting 30 s from `start` of a file.
class Export {
public:
    Export(const QString& name, int fileSeconds)
        : m_folder(belvane::bench::scratchFolder(name))
        , m_source(belvane::bench::noiseFile(fileSeconds, QStringLiteral("mp3")))
        , m_exporter(AppDirectories(m_folder + QStringLiteral("/Belvane")))
        , m_fileSeconds(fileSeconds)
    {
    }

    bool ready() const { return !m_source.isEmpty(); }
    const QString& source() const { return m_source; }

    double run(double start)
    {
        const auto begin = Clock::now();
        benchmark::DoNotOptimize(belvane::test::runTask(m_exporter.exportAudio(
            m_source, m_folder + QStringLiteral("/Ton.m4r"),
            TimeSelection(start, start + kLength, m_fileSeconds), ExportConfiguration::standard(), {}),
            belvane::test::kLongTaskLimit));
        return seconds(begin);
    }

private:
    QString m_folder;
    QString m_source;
    PreciseAACExporter m_exporter;
    double m_fileSeconds = 0;
};

// The same cut and encode by the ffmpeg program: input seeking (its fast way,
// exact once decoded), the built-in AAC encoder at 256 kbit/s, the ipod muxer.
// Returns a negative time when ffmpeg fails.
double runFfmpeg(const QString& source, const QString& target, double start)
{
    const QStringList arguments {"-nostdin", "-loglevel", "error", "-y", "-ss", QString::number(start), "-t",
                                 QString::number(kLength), "-i", source, "-c:a", "aac", "-b:a", "256k", "-ar",
                                 "44100", "-ac", "2", "-f", "ipod", target};
    const auto begin = Clock::now();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return -1;
    return seconds(begin);
}

// Each iteration runs both sides one after the other, so that a change in the
// machine's load meanwhile falls on both.
void exportAgainstFfmpeg(benchmark::State& state)
{
    Export ours(QStringLiteral("export"), kTenMinutes);
    const QString target = belvane::bench::scratchFolder(QStringLiteral("ffmpeg")) + QStringLiteral("/Ton.m4r");
    if (!ours.ready()) {
        state.SkipWithError("ffmpeg could not make the source");
        return;
    }
    double exporting = 0;
    double peer = 0;
    for (auto _ : state) {
        exporting += ours.run(120);
        const double once = runFfmpeg(ours.source(), target, 120);
        if (once < 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        peer += once;
    }
    const auto n = static_cast<double>(state.iterations());
    g_seconds["export"] = exporting / n;
    g_seconds["ffmpeg-cli"] = peer / n;
    state.counters["export-ms"] = exporting / n * 1000;
    state.counters["ffmpeg-cli-ms"] = peer / n * 1000;
}

void lateAgainstEarly(benchmark::State& state)
{
    Export ours(QStringLiteral("late"), kThreeHours);
    if (!ours.ready()) {
        state.SkipWithError("ffmpeg could not make the source");
        return;
    }
    double early = 0;
    double late = 0;
    for (auto _ : state) {
        early += ours.run(120);
        late += ours.run(9000);
    }
    const auto n = static_cast<double>(state.iterations());
    g_seconds["export-early"] = early / n;
    g_seconds["export-late"] = late / n;
    state.counters["early-ms"] = early / n * 1000;
    state.counters["late-ms"] = late / n * 1000;
}

} // namespace

BENCHMARK(exportAgainstFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(lateAgainstEarly)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto ratio = [](const char* a, const char* b) {
        if (g_seconds[b] > 0)
            std::printf("%s/%s = %.3f\n", a, b, g_seconds[a] / g_seconds[b]);
    };
    ratio("export", "ffmpeg-cli");
    ratio("export-late", "export-early");
    return 0;
}
