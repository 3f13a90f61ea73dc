// Opening a 4-minute MP3 in the editor window, built as the program builds it
// (the composition root's real services and view model, the window on top):
// from handing the file to the view model (as a chosen or dropped file) to the detail waveform's first paint after
// the analysis is final. Cold: a fresh session and an empty waveform cache
// folder. Warm: a fresh session on the cache folder a cold open filled (the
// disk record answers, as after a restart).
#include "BelvaneApp/shell/AppContainer.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/waveform/WaveformDetailArea.h"
#include "BelvaneApp/waveform/WaveformEditorView.h"
#include "BelvaneApp/window/EditorWindowView.h"
#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/waveform/WaveformAnalyzer.h"
#include "bench/support/BenchFigures.h"
#include "bench/support/BenchFixtures.h"
#include "tests/support/RunTask.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using belvane::bench::median;
using belvane::AppContainer;
using belvane::AppLaunch;
using belvane::EditorViewModel;
using Clock = std::chrono::steady_clock;

constexpr int kFourMinutes = 240;

// Milliseconds from handing over the file to each step, per run.
struct Phases {
    std::vector<double> imported;
    std::vector<double> firstEnvelope;
    std::vector<double> analysed;
    std::vector<double> painted;
    // Outside the window, for comparison: a plain decode of the file to
    // float, and the analyzer alone on an empty cache folder.
    std::vector<double> decoded;
    std::vector<double> analysedAlone;
};

std::map<std::string, Phases> g_phases;
qint64 g_session = 0;

// A launch with "--ui-testing" in the session's own temporary folder; the
// settings, data and cache folders the services find through the XDG variables.
AppLaunch sessionLaunch(const QString& folder, const QString& cache)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    const QString temporary = folder + QStringLiteral("/tmp");
    QDir().mkpath(temporary);
    return AppLaunch {{AppContainer::uiTestingArgument()}, ++g_session, temporary, -1};
}

// One program session: container, view model and the shown window, with its
// start-up work finished before anything is measured.
class Session {
public:
    Session(const QString& folder, const QString& cache)
        : m_container(sessionLaunch(folder, cache))
    {
        if (!m_container.model())
            return;
        m_window = std::make_unique<belvane::EditorWindowView>(m_container.model());
        m_window->show();
        // The analysis of a long file.
        belvane::test::runTask(m_container.model()->joinBackgroundTasks(), belvane::test::kLongTaskLimit);
        QCoreApplication::processEvents();
    }

    EditorViewModel* model() const { return m_container.model(); }
    QWidget* detailViewport() const
    {
        auto* waveform = m_window ? m_window->findChild<belvane::WaveformEditorView*>() : nullptr;
        return waveform ? waveform->detailArea()->viewport() : nullptr;
    }

private:
    AppContainer m_container;
    std::unique_ptr<belvane::EditorWindowView> m_window;
};

// Stops the clock on the event-loop turn after the detail view painted the
// final envelope (the paint itself runs right after the filter lets it
// through). A paint counts by the waveform revision it shows: the view may
// paint the final envelope before the analysis is marked final, within the
// same change.
class FinalPaintWatch : public QObject {
public:
    FinalPaintWatch(EditorViewModel& model, QEventLoop& loop)
        : m_model(model)
        , m_loop(loop)
    {
    }

    std::optional<Clock::time_point> painted;

    // The analysis is final: the current revision is the one to see painted.
    void analysisFinished() { m_finalRevision = m_model.project().waveformRevision(); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_model.project().document() && !m_model.analysis().envelope().samples().empty()) {
            const std::uint64_t revision = m_model.project().waveformRevision();
            QTimer::singleShot(0, this, [this, revision] {
                if (painted || !m_finalRevision || revision < *m_finalRevision)
                    return;
                painted = Clock::now();
                m_loop.quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    EditorViewModel& m_model;
    QEventLoop& m_loop;
    std::optional<std::uint64_t> m_finalRevision;
};

// The open's phases in milliseconds, or nothing when it failed or took over 30 s.
bool measureOpen(Session& session, const QString& file, Phases& phases)
{
    EditorViewModel* model = session.model();
    QWidget* viewport = session.detailViewport();
    if (!model || !viewport)
        return false;
    QEventLoop loop;
    FinalPaintWatch watch(*model, loop);
    viewport->installEventFilter(&watch);
    std::optional<Clock::time_point> imported;
    std::optional<Clock::time_point> firstEnvelope;
    std::optional<Clock::time_point> analysed;
    const auto stamp = [](std::optional<Clock::time_point>& at) {
        if (!at)
            at = Clock::now();
    };
    QObject context;
    QObject::connect(&model->project(), &belvane::ProjectModel::documentChanged, &context, [&] { stamp(imported); });
    QObject::connect(&model->analysis(), &belvane::AnalysisModel::envelopeChanged, &context, [&](const belvane::WaveformEnvelope& envelope) {
        if (!envelope.samples().empty())
            stamp(firstEnvelope);
    });
    QObject::connect(&model->analysis(), &belvane::AnalysisModel::isAnalyzingChanged, &context, [&](bool analyzing) {
        if (analyzing || model->analysis().envelope().samples().empty())
            return;
        stamp(analysed);
        watch.analysisFinished();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    // A chosen or dropped file; with nothing unsaved it opens at once.
    model->openFile(QUrl::fromLocalFile(file));
    loop.exec();
    viewport->removeEventFilter(&watch);
    if (!watch.painted || !imported || !analysed)
        return false;
    const auto since = [start](Clock::time_point at) { return std::chrono::duration<double, std::milli>(at - start).count(); };
    phases.imported.push_back(since(*imported));
    phases.firstEnvelope.push_back(since(firstEnvelope.value_or(*analysed)));
    phases.analysed.push_back(since(*analysed));
    phases.painted.push_back(since(*watch.painted));
    return true;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void measureWithoutWindow(const QString& file, const QString& cache, Phases& phases)
{
    auto start = Clock::now();
    belvane::audio::AudioFileReader reader(file);
    belvane::audio::PlanarFloatBuffer buffer(reader.channelCount(), 65536);
    std::int64_t frames = 0;
    while (const std::int64_t n = reader.read(buffer, 65536))
        frames += n;
    benchmark::DoNotOptimize(frames);
    phases.decoded.push_back(millisecondsSince(start));
    belvane::WaveformAnalyzer analyzer(65536, cache);
    start = Clock::now();
    benchmark::DoNotOptimize(analyzer.runAnalysis(file, 24000));
    phases.analysedAlone.push_back(millisecondsSince(start));
}

void openToWaveform(benchmark::State& state, bool warm)
{
    const QString file = belvane::bench::noiseFile(kFourMinutes, QStringLiteral("mp3"));
    if (file.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the source");
        return;
    }
    Phases& phases = g_phases[warm ? "warm" : "cold"];
    int run = 0;
    for (auto _ : state) {
        const QString folder = belvane::bench::scratchFolder(QStringLiteral("open-%1").arg(run++));
        const QString cache = folder + QStringLiteral("/cache");
        if (warm) {
            Session filling(folder + QStringLiteral("/filling"), cache);
            Phases ignored;
            if (!measureOpen(filling, file, ignored)) {
                state.SkipWithError("the open did not finish");
                return;
            }
        }
        Session session(folder + QStringLiteral("/session"), cache);
        if (!measureOpen(session, file, phases)) {
            state.SkipWithError("the open did not finish");
            return;
        }
        state.SetIterationTime(phases.painted.back() / 1000);
        if (!warm) {
            state.PauseTiming();
            measureWithoutWindow(file, folder + QStringLiteral("/alone"), phases);
            state.ResumeTiming();
        }
    }
    state.counters["imported-ms"] = median(phases.imported);
    state.counters["first-envelope-ms"] = median(phases.firstEnvelope);
    state.counters["analysed-ms"] = median(phases.analysed);
}

void cold(benchmark::State& state)
{
    openToWaveform(state, false);
}

void warm(benchmark::State& state)
{
    openToWaveform(state, true);
}

void print(const char* name)
{
    const Phases& phases = g_phases[name];
    if (phases.painted.empty())
        return;
    std::printf("open-to-waveform-ms = %.1f (%s)    imported %.1f, first envelope %.1f, analysed %.1f\n",
                median(phases.painted), name, median(phases.imported), median(phases.firstEnvelope),
                median(phases.analysed));
    if (!phases.decoded.empty())
        std::printf("    without the window: decode %.1f, analyzer alone %.1f\n", median(phases.decoded),
                    median(phases.analysedAlone));
}

} // namespace

BENCHMARK(cold)->Name("openToWaveform/cold")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(warm)->Name("openToWaveform/warm")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

// Qt's own notices (the offscreen platform's) would mix with the figures.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropMessage);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print("cold");
    print("warm");
    return 0;
}
