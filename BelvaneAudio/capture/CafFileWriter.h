#pragma once

#include "BelvaneAudio/media/PlanarFloatBuffer.h"

#include <QString>

#include <cstdint>

namespace belvane::audio {

// Writes a Core Audio Format file of 32-bit float little-endian PCM, the
// format of the microphone recordings, frame by frame from the recording's
// writer thread. The data chunk's size is written as "unknown" first and set on
// close(), so a recording cut short by a crash still reads up to its last
// whole frame.
//
// The file is created exclusively (an existing file or a symbolic link at the
// path is an error), mode 0600.
class CafFileWriter {
public:
    // Throws PlatformError (EEXIST, ELOOP, ...) or ENOMEM.
    CafFileWriter(const QString& path, double sampleRate, int channelCount);
    // Closes the file; errors are ignored here, call close() to see them.
    ~CafFileWriter();
    CafFileWriter(const CafFileWriter&) = delete;
    CafFileWriter& operator=(const CafFileWriter&) = delete;

    double sampleRate() const { return m_sampleRate; }
    int channelCount() const { return m_channelCount; }
    std::int64_t framesWritten() const { return m_framesWritten; }

    // Appends the buffer's frameLength() frames; its channel count must match.
    void write(const PlanarFloatBuffer& buffer);
    // Appends `frames` interleaved frames (channelCount() floats each).
    void writeInterleaved(const float* samples, std::int64_t frames);
    // Sets the data size, flushes to disk and closes. Throws PlatformError.
    void close();

private:
    void writeBytes(const void* data, std::size_t size);

    int m_fd = -1;
    double m_sampleRate = 0;
    int m_channelCount = 0;
    std::int64_t m_framesWritten = 0;
    std::int64_t m_dataSizeOffset = 0;
};

} // namespace belvane::audio
