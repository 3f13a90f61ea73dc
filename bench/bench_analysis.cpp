// Analysis time against a plain decode of the same file in interleaved pairs,
// where decoding stretches side by side pays, the time to the first
// progressive update, a cache hit, and the peak memory of one analysis
// (measured in a fresh process each: `bench_analysis --peak-rss SECONDS`).
#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/waveform/WaveformAnalyzer.h"
#include "BelvaneAudio/waveform/WaveformBucketAccumulator.h"
#include "bench/support/BenchFixtures.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <time.h>


namespace {

using belvane::WaveformAnalyzer;
using belvane::WaveformParallelism;
using belvane::audio::AudioFileReader;
using belvane::audio::PlanarFloatBuffer;
using Clock = std::chrono::steady_clock;

// One printed line: "name = median (what)", with its per-pair ratios or single times.
struct Figure {
    std::string name;
    std::string what;
    int decimals = 3;
    std::vector<double> values;
};

std::vector<Figure> g_figures;

void note(const std::string& name, const std::string& what, int decimals, double value)
{
    auto figure = std::find_if(g_figures.begin(), g_figures.end(),
                               [&](const Figure& f) { return f.name == name && f.what == what; });
    if (figure == g_figures.end())
        figure = g_figures.insert(g_figures.end(), {name, what, decimals, {}});
    figure->values.push_back(value);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double decode(const QString& path)
{
    const auto start = Clock::now();
    AudioFileReader reader(path);
    PlanarFloatBuffer buffer(reader.channelCount(), 65536);
    std::int64_t frames = 0;
    while (const std::int64_t n = reader.read(buffer, 65536))
        frames += n;
    benchmark::DoNotOptimize(frames);
    return since(start);
}

// CPU seconds of every thread of this process.
double processSeconds()
{
    timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Seconds, and how many cores the analysis kept busy on average.
struct Timing {
    double seconds = 0;
    double cores = 0;
};

Timing analyse(const QString& path, const WaveformParallelism& parallelism)
{
    WaveformAnalyzer analyzer(65536, belvane::bench::scratchFolder(QStringLiteral("analysis")), parallelism);
    const auto start = Clock::now();
    const double cpu = processSeconds();
    benchmark::DoNotOptimize(analyzer.runAnalysis(path, 24000));
    const double seconds = since(start);
    return {seconds, (processSeconds() - cpu) / seconds};
}

std::string label(const char* format, int seconds)
{
    return std::string(format) + ", " + std::to_string(seconds) + " s";
}

// Decode, analyse, decode, analyse…: a change in the machine's load falls on both sides of a pair.
void analysisAgainstDecode(benchmark::State& state, const char* format, int seconds)
{
    const QString path = belvane::bench::noiseFile(seconds, QString::fromLatin1(format));
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the source");
        return;
    }
    for (auto _ : state) {
        const double decoding = decode(path);
        const Timing analysing = analyse(path, WaveformParallelism::standard());
        note("analysis/decode", label(format, seconds), 3, analysing.seconds / decoding);
        note("decode-ms", label(format, seconds), 0, decoding * 1000);
        note("analysis-ms", label(format, seconds), 0, analysing.seconds * 1000);
        note("analysis-cores-busy", label(format, seconds), 1, analysing.cores);
    }
}

// The machine's cores (at most 8) as stretches of any length and codec,
// against one reading from the start: where side by side pays.
void sideBySideAgainstInOrder(benchmark::State& state, const char* format, int seconds)
{
    const QString path = belvane::bench::noiseFile(seconds, QString::fromLatin1(format));
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the source");
        return;
    }
    const WaveformParallelism any {WaveformParallelism::standard().mostStretches, 1.0, true};
    for (auto _ : state) {
        const double inOrder = analyse(path, WaveformParallelism::sequential()).seconds;
        const double sideBySide = analyse(path, any).seconds;
        note("side-by-side/in-order", label(format, seconds), 3, sideBySide / inOrder);
    }
}

// The 3-hour MP3 with a fixed number of stretches: how the analysis scales
// with the cores it gets.
void byStretchCount(benchmark::State& state, int stretches)
{
    const QString path = belvane::bench::noiseFile(10800, QStringLiteral("mp3"));
    const std::string what
        = label("mp3", 10800) + ", " + std::to_string(stretches) + (stretches == 1 ? " stretch" : " stretches");
    for (auto _ : state) {
        const Timing timing = analyse(path, {stretches, 45.0, false});
        note("analysis-ms", what, 0, timing.seconds * 1000);
        note("analysis-cores-busy", what, 1, timing.cores);
    }
}

// Opening a second reader and placing it exactly in the middle of the file.
void readerPlacement(benchmark::State& state, int seconds)
{
    const QString path = belvane::bench::noiseFile(seconds, QStringLiteral("mp3"));
    const AudioFileReader reader(path);
    for (auto _ : state) {
        const auto start = Clock::now();
        AudioFileReader placed = reader.another();
        placed.seekToFrame(reader.length() / 2);
        note("reader-placement-ms", label("mp3", seconds), 2, since(start) * 1000);
    }
}

// The demux pass that counts an MP3's frames and indexes its packets.
void demuxPass(benchmark::State& state, int seconds)
{
    const QString path = belvane::bench::noiseFile(seconds, QStringLiteral("mp3"));
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(belvane::audio::countFramesByDemuxing(path));
        note("demux-pass-ms", label("mp3", seconds), 0, since(start) * 1000);
    }
}

// Folding alone: the frames of a 3-hour stereo file through the accumulator.
void foldOnly(benchmark::State& state)
{
    PlanarFloatBuffer buffer(2, 65536);
    for (int c = 0; c < 2; ++c) {
        for (std::int64_t i = 0; i < 65536; ++i)
            buffer.channel(c)[i] = static_cast<float>((i * 7919 + c * 104729) % 65536) / 32768.0f - 1.0f;
    }
    const std::int64_t frames = std::int64_t {10800} * 44100;
    for (auto _ : state) {
        belvane::WaveformBucketAccumulator accumulator;
        accumulator.bucketSize = (frames + 23999) / 24000;
        const auto start = Clock::now();
        for (std::int64_t done = 0; done < frames; done += 65536)
            accumulator.fold(buffer, std::min<std::int64_t>(65536, frames - done));
        accumulator.flush();
        benchmark::DoNotOptimize(accumulator.samples.data());
        note("fold-ms", label("stereo", 10800), 0, since(start) * 1000);
    }
}

void firstUpdate(benchmark::State& state)
{
    const QString path = belvane::bench::noiseFile(600, QStringLiteral("mp3"));
    for (auto _ : state) {
        WaveformAnalyzer analyzer(65536, belvane::bench::scratchFolder(QStringLiteral("first")));
        const auto start = Clock::now();
        bool seen = false;
        try {
            analyzer.runAnalysis(path, 24000, [&](const belvane::WaveformAnalysisUpdate&) {
                if (!seen)
                    note("first-update-ms", {}, 1, since(start) * 1000);
                seen = true;
            }, [&] {
                if (seen)
                    throw 0; // stop after the first update
            });
        } catch (int) {
        }
    }
}

void cacheHit(benchmark::State& state)
{
    const QString path = belvane::bench::noiseFile(3600, QStringLiteral("mp3"));
    const QString folder = belvane::bench::scratchFolder(QStringLiteral("hit"));
    WaveformAnalyzer(65536, folder).runAnalysis(path, 24000);
    for (auto _ : state) {
        WaveformAnalyzer analyzer(65536, folder); // empty memory: fingerprint and record load
        const auto start = Clock::now();
        benchmark::DoNotOptimize(analyzer.runAnalysis(path, 24000));
        note("cache-hit-ms", {}, 2, since(start) * 1000);
    }
}

// One analysis of a noise MP3 of `seconds`, then this process's peak resident memory.
int printPeakMemory(int seconds)
{
    const QString path = belvane::bench::noiseFile(seconds, QStringLiteral("mp3"));
    if (path.isEmpty())
        return 1;
    WaveformAnalyzer analyzer(65536, belvane::bench::scratchFolder(QStringLiteral("rss")));
    benchmark::DoNotOptimize(analyzer.runAnalysis(path, 24000));
    // The memory's high-water mark of this program alone: getrusage() would
    // also count the parent's memory that the child had before exec.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            std::printf("peak-rss-mib = %.1f (%d s)\n", line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0,
                        seconds);
    }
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

constexpr int kPairs = 9;

} // namespace

BENCHMARK_CAPTURE(analysisAgainstDecode, mp3_600, "mp3", 600)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(analysisAgainstDecode, mp3_10800, "mp3", 10800)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(analysisAgainstDecode, m4a_600, "m4a", 600)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(analysisAgainstDecode, wav_600, "wav", 600)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(sideBySideAgainstInOrder, mp3_60, "mp3", 60)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(sideBySideAgainstInOrder, mp3_90, "mp3", 90)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(sideBySideAgainstInOrder, mp3_180, "mp3", 180)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(sideBySideAgainstInOrder, mp3_360, "mp3", 360)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(sideBySideAgainstInOrder, mp3_600, "mp3", 600)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(sideBySideAgainstInOrder, m4a_600, "m4a", 600)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(sideBySideAgainstInOrder, wav_600, "wav", 600)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(byStretchCount, one, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(byStretchCount, two, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(byStretchCount, four, 4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(byStretchCount, eight, 8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(readerPlacement, mp3_600, 600)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(readerPlacement, mp3_10800, 10800)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK_CAPTURE(demuxPass, mp3_10800, 10800)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(foldOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(firstUpdate)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
BENCHMARK(cacheHit)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--peak-rss") == 0)
        return printPeakMemory(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("cores = %u (stretches at most %d)\n", std::thread::hardware_concurrency(),
                WaveformParallelism::standard().mostStretches);
    for (const Figure& figure : g_figures) {
        const std::string what = figure.what.empty() ? std::string() : " (" + figure.what + ")";
        std::printf("%s = %.*f%s   median of %zu\n", figure.name.c_str(), figure.decimals, median(figure.values),
                    what.c_str(), figure.values.size());
    }
    std::fflush(stdout);
    measurePeakMemory(argv[0]);
    return 0;
}
