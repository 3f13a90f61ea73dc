// Analysis throughput against a plain decode of the same file, the time to the
// first progressive update, a cache hit, and the peak memory of one analysis
// (measured in a fresh process each: `bench_analysis --peak-rss SECONDS`).
#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/waveform/WaveformAnalyzer.h"
#include "bench/support/BenchFixtures.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstring>
#include <string>

#include <sys/resource.h>

namespace {

using belvane::WaveformAnalyzer;
using belvane::audio::AudioFileReader;
using belvane::audio::PlanarFloatBuffer;
using Clock = std::chrono::steady_clock;

std::map<std::string, double> g_seconds;

void decodeWhole(benchmark::State& state, const QString& extension)
{
    const QString path = belvane::bench::noiseFile(600, extension);
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        AudioFileReader reader(path);
        PlanarFloatBuffer buffer(reader.channelCount(), 65536);
        std::int64_t frames = 0;
        while (const std::int64_t n = reader.read(buffer, 65536))
            frames += n;
        benchmark::DoNotOptimize(frames);
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    g_seconds["decode-" + extension.toStdString()] = total / static_cast<double>(state.iterations());
}

void analyseWhole(benchmark::State& state, const QString& extension)
{
    const QString path = belvane::bench::noiseFile(600, extension);
    double total = 0;
    for (auto _ : state) {
        WaveformAnalyzer analyzer(65536, belvane::bench::scratchFolder(QStringLiteral("analysis")));
        const auto start = Clock::now();
        benchmark::DoNotOptimize(analyzer.runAnalysis(QUrl::fromLocalFile(path), 24000));
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    g_seconds["analysis-" + extension.toStdString()] = total / static_cast<double>(state.iterations());
}

void firstUpdate(benchmark::State& state)
{
    const QString path = belvane::bench::noiseFile(600, QStringLiteral("mp3"));
    double total = 0;
    for (auto _ : state) {
        WaveformAnalyzer analyzer(65536, belvane::bench::scratchFolder(QStringLiteral("first")));
        const auto start = Clock::now();
        bool seen = false;
        try {
            analyzer.runAnalysis(QUrl::fromLocalFile(path), 24000, [&](const belvane::WaveformAnalysisUpdate&) {
                if (!seen)
                    total += std::chrono::duration<double>(Clock::now() - start).count();
                seen = true;
            }, [&] {
                if (seen)
                    throw 0; // stop after the first update
            });
        } catch (int) {
        }
    }
    g_seconds["first-update"] = total / static_cast<double>(state.iterations());
}

void cacheHit(benchmark::State& state)
{
    const QString path = belvane::bench::noiseFile(3600, QStringLiteral("mp3"));
    const QString folder = belvane::bench::scratchFolder(QStringLiteral("hit"));
    WaveformAnalyzer(65536, folder).runAnalysis(QUrl::fromLocalFile(path), 24000);
    double total = 0;
    for (auto _ : state) {
        WaveformAnalyzer analyzer(65536, folder); // empty memory: fingerprint and record load
        const auto start = Clock::now();
        benchmark::DoNotOptimize(analyzer.runAnalysis(QUrl::fromLocalFile(path), 24000));
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    g_seconds["cache-hit"] = total / static_cast<double>(state.iterations());
}

// One analysis of a noise MP3 of `seconds`, then this process's peak resident memory.
int printPeakMemory(int seconds)
{
    const QString path = belvane::bench::noiseFile(seconds, QStringLiteral("mp3"));
    if (path.isEmpty())
        return 1;
    WaveformAnalyzer analyzer(65536, belvane::bench::scratchFolder(QStringLiteral("rss")));
    benchmark::DoNotOptimize(analyzer.runAnalysis(QUrl::fromLocalFile(path), 24000));
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak-rss-mib = %.1f (%d s)\n", static_cast<double>(usage.ru_maxrss) / 1024.0, seconds);
    return 0;
}

// Each length in a process of its own, so one run's memory does not hide the other's.
void measurePeakMemory(const char* program)
{
    for (const char* seconds : {"600", "10800"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(program), {QStringLiteral("--peak-rss"), QString::fromLatin1(seconds)});
        child.waitForFinished(-1);
    }
}

} // namespace

BENCHMARK_CAPTURE(decodeWhole, mp3, QStringLiteral("mp3"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(analyseWhole, mp3, QStringLiteral("mp3"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decodeWhole, wav, QStringLiteral("wav"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(analyseWhole, wav, QStringLiteral("wav"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(firstUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(cacheHit)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--peak-rss") == 0)
        return printPeakMemory(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* kind : {"mp3", "wav"}) {
        const double decode = g_seconds[std::string("decode-") + kind];
        if (decode > 0)
            std::printf("analysis/decode = %.3f (%s)\n", g_seconds[std::string("analysis-") + kind] / decode, kind);
    }
    std::printf("first-update-ms = %.1f\n", g_seconds["first-update"] * 1000);
    std::printf("cache-hit-ms = %.2f\n", g_seconds["cache-hit"] * 1000);
    std::fflush(stdout);
    measurePeakMemory(argv[0]);
    return 0;
}
