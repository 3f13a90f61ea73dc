#pragma once

#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace belvane {

// How many stretches of one file an analysis decodes side by side.
struct WaveformParallelism {
    // Most stretches at once; 1 reads every file start to end on the calling thread.
    int mostStretches = 1;
    // No stretch holds less audio than this, in seconds.
    double shortestStretchSeconds = 0;
    // Also codecs that decode no slower than they are read (PCM) or whose
    // samples after a seek differ from those of a reading from the start
    // (AAC: its noise substitution draws from one generator for the whole file).
    bool anyCodec = false;

    // The machine's cores (at most 8), stretches of at least 45 s, MP3 only.
    static WaveformParallelism standard();
    static WaveformParallelism sequential() { return {}; }
};

// Frames [first, end) of a file, starting on a bucket edge.
struct WaveformStretch {
    std::int64_t first = 0;
    std::int64_t end = 0;

    bool operator==(const WaveformStretch&) const = default;
};

// The stretches of a file of `length` frames cut into buckets of
// `bucketSize`: the whole file as one unless its codec and length pay for more.
std::vector<WaveformStretch> planStretches(std::int64_t length, double sampleRate, std::int64_t bucketSize,
                                           const char* codec, const WaveformParallelism& parallelism);

// What a reading has folded so far: the samples of the frames decoded without
// a gap from the file's start (`prefixFrames` of them) and all frames decoded.
struct FoldedFrames {
    std::vector<WaveformSample> samples;
    std::int64_t prefixFrames = 0;
    std::int64_t decodedFrames = 0;
};

// Where a reading reports while it runs, on the calling thread.
struct FoldProgress {
    // Whether a partial result is wanted now, after `decodedFrames` in all.
    std::function<bool(std::int64_t decodedFrames)> wanted;
    std::function<void(const FoldedFrames&)> report;
};

// Frames and where the reading stops: the stretch sizes, the bucket size and
// the chunk grid (chunks cut at multiples of `chunkFrames` from the file's
// start, as a reading from the start cuts them, so the sums come out the same).
struct FoldLayout {
    std::vector<WaveformStretch> stretches;
    std::int64_t bucketSize = 1;
    std::int64_t chunkFrames = 1;
};

// Reads the one stretch of `layout` through `reader` on the calling thread;
// `checkpoint` runs before each chunk and throws to stop. Ends early when the
// decoder does. Throws what the reader throws, AudioDocumentError unreadable
// when the read buffer cannot be made.
FoldedFrames foldInOrder(audio::AudioFileReader& reader, const FoldLayout& layout,
                         const std::function<void()>& checkpoint, const FoldProgress& progress);

// Reads every stretch of `layout` on a thread of its own with its own reader
// (reader.another(), placed exactly on the stretch's first frame), each into
// its own buckets, and joins the buckets in order up to the first stretch that
// ended early. `checkpoint` runs on the calling thread after every chunk of any
// stretch and at least every 20 ms; when it throws, every stretch ends at its
// next chunk and the error passes on once all threads have ended. A stretch's
// error is thrown unless an earlier stretch ended early. Throws
// std::system_error when no thread can be started.
FoldedFrames foldSideBySide(const audio::AudioFileReader& reader, const FoldLayout& layout,
                            const std::function<void()>& checkpoint, const FoldProgress& progress);

} // namespace belvane
