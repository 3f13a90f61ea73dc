#pragma once

#include "BelvaneAudio/soundserver/PulseConnection.h"

#include <QStringList>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace belvane::test {

// The private test sound server (scripts/test-sound-server.sh) and helpers
// that play into it and record from it with plain libpulse streams.

// The value of a variable the server script exports; throws when it is not
// set, so a test without its server fails instead of passing quietly.
std::string soundServerVariable(const char* name);
std::string testSinkName();
std::string testMicName();

// Runs pactl against the test server; returns its trimmed output or throws.
QString pactl(const QStringList& arguments);

// Interleaved float samples of a sine tone.
std::vector<float> sineTone(double frequency, float amplitude, int rate, int channels, std::int64_t frames);

// Plays interleaved float samples into a sink and returns once they were played.
void playSamples(audio::PulseConnection& connection, const std::string& sink, const std::vector<float>& samples,
                 int rate, int channels);

// Records interleaved float samples from a source from construction on.
class PulseRecorder {
public:
    PulseRecorder(audio::PulseConnection& connection, const std::string& source, int rate, int channels);
    ~PulseRecorder();
    PulseRecorder(const PulseRecorder&) = delete;
    PulseRecorder& operator=(const PulseRecorder&) = delete;

    // Waits until at least `frames` frames arrived; returns whether they did.
    bool waitForFrames(std::int64_t frames, std::chrono::milliseconds timeout);
    std::vector<float> samples();
    std::int64_t holes();

private:
    static void onRead(pa_stream* stream, std::size_t length, void* userdata);

    audio::PulseConnection& m_connection;
    audio::PulseStreamHandle m_stream;
    int m_channels = 0;
    std::vector<float> m_samples;
    std::int64_t m_holes = 0;
};

} // namespace belvane::test
