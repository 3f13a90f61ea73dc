/*
 * Decodes an audio file into waveform samples, either front to back on the calling thread or in
 * several stretches at once. planStretches() cuts the file on bucket borders, so the stretches'
 * samples can be joined without recomputing a bucket. In the parallel case each thread opens its
 * own reader and hands samples over under one lock, while the calling thread wakes regularly, runs
 * the checkpoint, reports progress and joins the result. Only an unbroken run from the first
 * stretch onward is delivered; samples beyond a gap are left out.
 */
#include "BelvaneAudio/waveform/WaveformStretchReading.h"

#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneAudio/waveform/WaveformBucketAccumulator.h"
#include "BelvaneCore/domain/AudioDocumentError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>

namespace belvane {

namespace {

// More stretches stop paying: the file's bytes and the memory bus are shared.
constexpr int kMostStretches = 8;
// Below this a reader's placement (open, seek, settling decode, about 3 ms)
// costs more than 5 % of its stretch's decoding; see bench/README.md.
constexpr double kShortestStretchSeconds = 45;
// Limits how long the calling thread waits without a hand-over, so the checkpoint still runs about
// every 20 ms while decoders are slow.
constexpr auto kWakeInterval = std::chrono::milliseconds(20);

// Any other codec gets a single stretch unless the parallelism settings allow every codec.
bool decodesTheSameAfterASeek(const char* codec)
{
    return std::strcmp(codec, "mp3") == 0;
}

std::vector<audio::PlanarFloatBuffer> makeBuffers(std::size_t count, int channels, std::int64_t frames)
{
    // Turns a failed buffer allocation into the document error, so callers see it as an unreadable
    // file.
    try {
        std::vector<audio::PlanarFloatBuffer> buffers;
        buffers.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            buffers.emplace_back(channels, frames);
        return buffers;
    } catch (const PlatformError&) {
        throw AudioDocumentError(AudioDocumentError::Kind::unreadable);
    }
}

// Reads [first, end) in chunks cut on the file's chunk grid; `before` returns
// false to stop, `after` gets the position after each chunk. Returns the
// position reached.
template <class Before, class After>
std::int64_t foldFrames(audio::AudioFileReader& reader, const WaveformStretch& stretch, std::int64_t chunk,
                        WaveformBucketAccumulator& accumulator, audio::PlanarFloatBuffer& buffer, Before&& before,
                        After&& after)
{
    std::int64_t position = stretch.first;
    while (position < stretch.end && before()) {
        // Cuts at the next multiple of the chunk size: from position 5000 with chunks of 4096, the
        // edge is 8192 and 3192 frames are requested. After a short read the next request ends on
        // the same edge again. A request is never longer than one chunk, which is what the buffers
        // are sized for.
        const std::int64_t edge = std::min((position / chunk + 1) * chunk, stretch.end);
        const std::int64_t frames = reader.read(buffer, edge - position);
        if (frames == 0)
            break; // the decoder ended before the stretch did
        accumulator.fold(buffer, frames);
        position += frames;
        after(position);
    }
    // Comes after the last call of `after`, so samples completed by the flush reach the caller
    // only through the accumulator.
    accumulator.flush();
    return position;
}

// What one stretch has handed over so far.
struct StretchState {
    std::vector<WaveformSample> samples;
    std::int64_t frames = 0;
    bool done = false;
    std::exception_ptr error;
};

// The stretches' hand-over to the calling thread, under one lock.
class SideBySide {
public:
    // Keeps references to the reader and the layout, so both must outlive this object. All buffers
    // are made here, before any thread starts, and each thread then uses only the buffer of its
    // own index.
    SideBySide(const audio::AudioFileReader& reader, const FoldLayout& layout)
        : m_reader(reader)
        , m_layout(layout)
        , m_states(layout.stretches.size())
        , m_buffers(makeBuffers(layout.stretches.size(), reader.channelCount(), layout.chunkFrames))
    {
    }

    // The body of stretch i's thread.
    void run(std::size_t i, const std::stop_token& stop)
    {
        try {
            const WaveformStretch& stretch = m_layout.stretches[i];
            audio::AudioFileReader reader = m_reader.another();
            reader.seekToFrame(stretch.first);
            WaveformBucketAccumulator accumulator;
            accumulator.bucketSize = m_layout.bucketSize;
            std::int64_t end = stretch.first;
            // If the seek landed elsewhere, nothing is decoded: the stretch is handed over as done
            // with zero frames, and the join ends there instead of placing samples at the wrong
            // time.
            if (reader.position() == stretch.first) {
                end = foldFrames(
                    reader, stretch, m_layout.chunkFrames, accumulator, m_buffers[i],
                    [&] { return !stop.stop_requested(); },
                    [&](std::int64_t position) { hand(i, accumulator, position - stretch.first, false); });
            }
            // Hands over what the final flush added and marks the stretch done, also after a stop
            // request or an early end of the decoder. The frame count tells a complete stretch
            // from a short one.
            hand(i, accumulator, end - stretch.first, true);
        } catch (...) {
            // An exception leaving a thread function would end the program, so it is stored for
            // joined(). Setting done matters too: without it the calling thread would wait forever
            // for this stretch.
            const std::scoped_lock lock(m_mutex);
            m_states[i].error = std::current_exception();
            m_states[i].done = true;
            m_changed = true;
            m_wake.notify_one();
        }
    }

    struct Look {
        std::int64_t decodedFrames = 0;
        bool allDone = true;
        std::size_t firstError = SIZE_MAX;
    };

    // Waits for a hand-over or the wake interval.
    Look wait()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, kWakeInterval, [this] { return m_changed; });
        // Several hand-overs may fall into one wake-up. None is lost, because the totals are read
        // afresh from the states and not from the flag.
        m_changed = false;
        Look look;
        for (std::size_t i = 0; i < m_states.size(); ++i) {
            look.decodedFrames += m_states[i].frames;
            look.allDone = look.allDone && m_states[i].done;
            if (m_states[i].error && look.firstError == SIZE_MAX)
                look.firstError = i;
        }
        return look;
    }

    // The stretches joined in order up to the first that is not complete;
    // `final` throws the error of the stretch where the join ends.
    FoldedFrames joined(bool final, std::int64_t decodedFrames)
    {
        const std::scoped_lock lock(m_mutex);
        FoldedFrames folded;
        folded.decodedFrames = decodedFrames;
        for (std::size_t i = 0; i < m_states.size(); ++i) {
            const StretchState& state = m_states[i];
            const WaveformStretch& stretch = m_layout.stretches[i];
            // Stretches before the failed one have been joined by now. If an earlier stretch came
            // up short, the loop has already ended and this error is not thrown.
            if (final && state.error)
                std::rethrow_exception(state.error);
            folded.samples.insert(folded.samples.end(), state.samples.begin(), state.samples.end());
            // With stretches of 1000 frames, of which 1000, 400 and 900 are decoded, the prefix is
            // 1400 while decodedFrames is 2300; the third stretch waits until the second is
            // complete.
            folded.prefixFrames = stretch.first + state.frames;
            if (!state.done || state.frames < stretch.end - stretch.first)
                break;
        }
        return folded;
    }

private:
    void hand(std::size_t i, WaveformBucketAccumulator& accumulator, std::int64_t frames, bool done)
    {
        const std::scoped_lock lock(m_mutex);
        StretchState& state = m_states[i];
        state.samples.insert(state.samples.end(), accumulator.samples.begin(), accumulator.samples.end());
        // Clearing makes the next hand-over carry only new samples. The frame count, in contrast,
        // is a running total and replaces the old one.
        accumulator.samples.clear();
        state.frames = frames;
        state.done = done;
        m_changed = true;
        m_wake.notify_one();
    }

    const audio::AudioFileReader& m_reader;
    const FoldLayout& m_layout;
    // Guards m_states and m_changed. The vector of states is not resized once threads run.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_changed = false;
    std::vector<StretchState> m_states;
    std::vector<audio::PlanarFloatBuffer> m_buffers;
};

// Threads that are all asked to stop before the first is joined.
struct StretchThreads {
    std::vector<std::jthread> threads;

    // The vector's own destructor would stop and join one thread after another, so the waits could
    // add up; here all of them wind down at the same time.
    ~StretchThreads()
    {
        for (std::jthread& thread : threads)
            thread.request_stop();
    }
};

} // namespace

WaveformParallelism WaveformParallelism::standard()
{
    // hardware_concurrency() may return 0 when the number is unknown; the clamp makes that 1.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return {std::clamp(cores, 1, kMostStretches), kShortestStretchSeconds, false};
}

std::vector<WaveformStretch> planStretches(std::int64_t length, double sampleRate, std::int64_t bucketSize,
                                           const char* codec, const WaveformParallelism& parallelism)
{
    const std::int64_t buckets = (length + bucketSize - 1) / bucketSize;
    const double shortest = std::max(1.0, parallelism.shortestStretchSeconds * sampleRate);
    // The smallest of three limits wins. 300 s at 44100 Hz with a 45 s minimum allows 6 stretches,
    // even on 8 cores. The limit by buckets keeps a stretch from being empty.
    std::int64_t count = std::min<std::int64_t>(
        {parallelism.mostStretches, buckets, static_cast<std::int64_t>(static_cast<double>(length) / shortest)});
    if (!parallelism.anyCodec && !decodesTheSameAfterASeek(codec))
        count = 1;
    // A file shorter than the minimum, or of length 0, still gets one stretch, which foldInOrder()
    // relies on.
    count = std::max<std::int64_t>(1, count);
    std::vector<WaveformStretch> stretches;
    for (std::int64_t i = 0; i < count; ++i) {
        // The division comes before the multiplication by the bucket size, so borders fall on
        // whole buckets. Length 1050 with buckets of 100 has 11 buckets; two stretches become
        // [0,500) and [500,1050).
        const std::int64_t first = i * buckets / count * bucketSize;
        const std::int64_t end = std::min(length, (i + 1) * buckets / count * bucketSize);
        stretches.push_back({first, end});
    }
    return stretches;
}

FoldedFrames foldInOrder(audio::AudioFileReader& reader, const FoldLayout& layout,
                         const std::function<void()>& checkpoint, const FoldProgress& progress)
{
    const WaveformStretch& stretch = layout.stretches.front();
    std::vector<audio::PlanarFloatBuffer> buffer = makeBuffers(1, reader.channelCount(), layout.chunkFrames);
    WaveformBucketAccumulator accumulator;
    accumulator.bucketSize = layout.bucketSize;
    // Cancelling works by the checkpoint throwing; the exception passes straight through
    // foldFrames() to the caller.
    const auto before = [&] {
        if (checkpoint)
            checkpoint();
        return true;
    };
    const auto after = [&](std::int64_t position) {
        // A report copies all samples so far, so it is built only when wanted. Setting `wanted`
        // requires `report` to be set as well.
        if (progress.wanted && progress.wanted(position))
            progress.report({accumulator.samples, position, position});
    };
    const std::int64_t end = foldFrames(reader, stretch, layout.chunkFrames, accumulator, buffer.front(), before, after);
    return {std::move(accumulator.samples), end, end};
}

FoldedFrames foldSideBySide(const audio::AudioFileReader& reader, const FoldLayout& layout,
                            const std::function<void()>& checkpoint, const FoldProgress& progress)
{
    // Must be declared before the threads: destruction runs in reverse, so they are joined while
    // the states and buffers they use still exist. This also holds when the checkpoint or a report
    // throws.
    SideBySide fold(reader, layout);
    StretchThreads workers;
    workers.threads.reserve(layout.stretches.size());
    for (std::size_t i = 0; i < layout.stretches.size(); ++i)
        workers.threads.emplace_back([&fold, i](const std::stop_token& stop) { fold.run(i, stop); });
    for (;;) {
        const SideBySide::Look look = fold.wait();
        if (checkpoint)
            checkpoint();
        // Nothing after a failed stretch can reach the result.
        for (std::size_t i = look.firstError; i < workers.threads.size(); ++i)
            workers.threads[i].request_stop();
        if (look.allDone)
            return fold.joined(true, look.decodedFrames);
        if (!progress.wanted || !progress.wanted(look.decodedFrames))
            continue;
        const FoldedFrames partial = fold.joined(false, look.decodedFrames);
        // Until the first stretch has handed over frames there is no prefix to show, even if later
        // stretches are well under way.
        if (partial.prefixFrames > 0)
            progress.report(partial);
    }
}

} // namespace belvane
