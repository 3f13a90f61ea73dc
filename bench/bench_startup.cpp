// The program as a user starts it: from the spawn of build/.../bin/belvane
// to its first painted window on a private Xvfb. The window is watched from
// outside over X11: its map on the root window, then the X DAMAGE extension's
// notices of drawing into it, until its contents are no longer one colour.
// The program adds nothing for this and writes no output.
#include "bench/support/BenchFigures.h"
#include "bench/support/BenchFixtures.h"
#include "bench/support/ProgramProcess.h"
#include "bench/support/XvfbDisplay.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>


namespace {

using belvane::bench::median;
using Clock = std::chrono::steady_clock;
using belvane::bench::XvfbDisplay;

constexpr auto kGiveUp = std::chrono::seconds(20);

// Entry i of both lists comes from the same run, as they are filled together once a run has
// succeeded.
struct Figures {
    std::vector<double> mapped;
    std::vector<double> painted;
};

// Filled by the benchmark and read again by main, so runs that finished before a later one failed
// are still printed.
Figures g_figures;

double milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Watches the display's top-level windows for the first one of window size
// that is mapped and holds more than one colour.
class WindowWatcher {
public:
    explicit WindowWatcher(const QString& display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        // xcb_connect hands back a connection object even on failure, so the error has to be asked
        // for, and the destructor disconnects in either case.
        if (xcb_connection_has_error(m_connection))
            return;
        // This reply belongs to the connection's cache and must not be freed, unlike the other
        // replies here.
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            return;
        // The server assigns extension event codes at run time, so the code to compare with is the
        // extension's base plus the notice's offset.
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        // DAMAGE requires the client to negotiate a version before its other requests; the reply
        // matters only as a completed round trip.
        std::free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Selected on the root, this mask reports creation and mapping of its direct children, the
        // top-level windows.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        // Set last, so each early return above leaves the watcher not ready.
        m_ready = true;
    }
    ~WindowWatcher() { xcb_disconnect(m_connection); }
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;

    bool ready() const { return m_ready; }

    // Drops what an earlier start left queued.
    void drain()
    {
        // The round trip brings in all events the server sent before its reply; polling alone
        // could miss some still on their way.
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    struct Seen {
        Clock::time_point mapped;
        Clock::time_point painted;
    };

    std::optional<Seen> waitForPaintedWindow(Clock::time_point deadline)
    {
        std::optional<Clock::time_point> mapped;
        while (Clock::now() < deadline) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(m_connection), &std::free);
            if (!event)
                return std::nullopt;
            // Taken before the geometry and image round trips below, so that their cost stays out
            // of the map time and of a paint found through a damage notice.
            const auto now = Clock::now();
            // The top bit only marks events sent by another client. Errors arrive here as type 0,
            // match no branch and are dropped, such as one for a window that vanished before its
            // damage object was made.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                // Watched from its creation, so no drawing after the map goes unseen.
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event.get());
                xcb_damage_create(m_connection, xcb_generate_id(m_connection), created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(m_connection);
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
                if (hasWindowSize(map->window)) {
                    // A later window of sufficient size replaces both the time and the window, so
                    // the pair always belongs together.
                    mapped = now;
                    m_window = map->window;
                    // Drawing may already be there when the map notice is handled, and no further
                    // notice need follow.
                    if (isPainted(m_window))
                        return Seen {*mapped, Clock::now()};
                }
            } else if (type == m_damageEvent) {
                const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event.get());
                // At the NON_EMPTY level a notice comes only when the damage goes from empty to
                // non-empty, so it must be emptied to get the next one. Doing this before reading
                // the pixels means that drawing during the check raises a new notice.
                xcb_damage_subtract(m_connection, damage->damage, XCB_NONE, XCB_NONE);
                xcb_flush(m_connection);
                if (mapped && damage->drawable == m_window && isPainted(m_window))
                    return Seen {*mapped, now};
            }
        }
        return std::nullopt;
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    bool hasWindowSize(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &std::free);
        // Both minimums must hold: 800 x 600 passes, 800 x 500 does not. A window already gone
        // gives no reply and counts as too small.
        return geometry && geometry->width >= 760 && geometry->height >= 540;
    }

    // More than one colour in the window's pixels (the padding byte of a
    // 24-bit visual is ignored).
    bool isPainted(xcb_window_t window)
    {
        // Asked anew each time, since the image request fails if its rectangle reaches outside the
        // window. A failed request yields null and counts as not painted yet.
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &std::free);
        if (!geometry)
            return false;
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
                                              geometry->height, ~0U),
                                nullptr),
            &std::free);
        // The loop below reads one 32-bit word per pixel, which does not fit shallower depths.
        if (!image || image->depth < 24)
            return false;
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
        // Bytes to pixels: 800 x 600 gives 1,920,000 bytes, so 480,000 pixels.
        const int count = xcb_get_image_data_length(image.get()) / 4;
        for (int i = 1; i < count; ++i) {
            // 0xff202020 and 0x00202020 differ only in the top byte, so they count as the same
            // colour.
            if ((pixels[i] ^ pixels[0]) & 0x00ffffffU)
                return true;
        }
        return false;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    uint8_t m_damageEvent = 0;
    bool m_ready = false;
};

void startupToWindow(benchmark::State& state)
{
    XvfbDisplay display;
    if (!display.running()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    // Declared after the display, so it is destroyed first and disconnects while the display
    // object still exists.
    WindowWatcher watcher(display.name());
    if (!watcher.ready()) {
        state.SkipWithError("no X connection with the DAMAGE extension");
        return;
    }
    int run = 0;
    for (auto _ : state) {
        auto environment = belvane::bench::programEnvironment(display.name(), belvane::bench::scratchFolder(QStringLiteral("startup-%1").arg(run++)));
        // Without this, a map or damage notice from the previous run could be taken for the new
        // window. It comes before the clock starts, as does preparing the folder.
        watcher.drain();
        const auto start = Clock::now();
        const pid_t pid = belvane::bench::spawnProgram(BELVANE_PROGRAM, std::move(environment));
        if (pid < 0) {
            state.SkipWithError("the program did not start");
            return;
        }
        const auto seen = watcher.waitForPaintedWindow(start + kGiveUp);
        // Stopped before the result is looked at, so a failed run does not leave the program
        // running.
        belvane::bench::stopProgram(pid);
        if (!seen) {
            state.SkipWithError("no painted window appeared");
            return;
        }
        g_figures.mapped.push_back(milliseconds(start, seen->mapped));
        g_figures.painted.push_back(milliseconds(start, seen->painted));
        // The library expects seconds: 250 ms is passed as 0.25.
        state.SetIterationTime(milliseconds(start, seen->painted) / 1000);
    }
    state.counters["mapped-ms"] = median(g_figures.mapped);
    state.counters["painted-ms"] = median(g_figures.painted);
}

} // namespace

// The fixed iteration count keeps the library from calling the function repeatedly to find one,
// which would add extra runs to the shared figures.
BENCHMARK(startupToWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Empty when a filter left the benchmark out or no run succeeded; then nothing is printed.
    if (!g_figures.painted.empty())
        std::printf("startup-to-window-ms = %.1f    (median of %zu; mapped at %.1f ms)\n", median(g_figures.painted),
                    g_figures.painted.size(), median(g_figures.mapped));
    return 0;
}
