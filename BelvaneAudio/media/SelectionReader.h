#pragma once

#include "BelvaneAudio/media/AudioFileReader.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

namespace belvane::audio {

// Reads the stretch [start, end) seconds of an audio file as planar 32-bit
// float frames at a chosen rate and channel count. The cut is sample-exact:
// frame n of the source is frame n of a decode from the file's start. The file
// is not decoded from its start: AudioFileReader positions on the exact frame
// (through its packet index for MP3, whose own seeking is only an estimate)
// after decoding a little earlier so that the decoder has settled. A mono
// source goes to every output channel at unchanged level.
class SelectionReader {
public:
    // Throws PlatformError when the file cannot be opened or decoded, and
    // ExportError::selectionInvalid for a file without a usable audio track.
    SelectionReader(const QString& path, double start, double end, int outputRate, int outputChannels,
                    std::stop_token stop = {});
    // Reads from a file that is already open (its position does not matter).
    SelectionReader(AudioFileReader file, double start, double end, int outputRate, int outputChannels,
                    std::stop_token stop = {});
    ~SelectionReader();
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    // Replaces `planes` with the next frames (one vector per output channel);
    // false once the selection (or the file) has ended. Throws ExportError
    // (encodingFailed) on a read or decode error inside the selection, and
    // Cancelled when stop is requested.
    bool read(std::vector<std::vector<float>>& planes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace belvane::audio
