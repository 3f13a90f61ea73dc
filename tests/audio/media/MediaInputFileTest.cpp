/*
 * Checks that the services that open media refuse a source that is not a regular file without
 * blocking on it, and that a stop request ends both opening and reading. A named pipe stands in
 * for the awkward source, and one table sends it through the probe, the reader, the frame counter
 * and the exporter. The pipe's helper thread and the time limit in the test belong together: the
 * thread must release a blocked service later than the limit, or a wait would go unnoticed.
 */
#include "BelvaneAudio/export/ExportJob.h"
#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/media/MediaProbe.h"
#include "BelvaneAudio/media/PlanarFloatBuffer.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include "tests/support/AudioFixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace belvane::audio {
namespace {

using namespace std::chrono_literals;

// A named pipe that nobody writes to. Should a service wait on it, a writer
// comes and goes after a few seconds, so the test fails instead of hanging.
class NamedPipe {
public:
    NamedPipe()
    {
        ::mkfifo(QFile::encodeName(m_path).constData(), 0600);
        // Fifty naps of 100 ms make 5 s, above the test's limit of 4 s, so a service that waited
        // is freed but still fails. The thread works on its own copy of the path.
        m_release = std::jthread([path = m_path](std::stop_token stop) {
            for (int i = 0; i < 50 && !stop.stop_requested(); ++i)
                std::this_thread::sleep_for(100ms);
            // With O_NONBLOCK, opening a pipe that has no reader fails at once instead of blocking
            // this thread. If a service is waiting, the open succeeds and frees it.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
    }
    // Ends the naps early; the jthread then joins as it is destroyed, so a passing test waits
    // about 100 ms at most and not the full 5 s.
    ~NamedPipe() { m_release.request_stop(); }
    const QString& path() const { return m_path; }

private:
    QString m_path = test::scratchDirectory(QStringLiteral("fifo")) + QStringLiteral("/song.wav");
    std::jthread m_release;
};

// One service, wrapped so that it takes just a path; its result is dropped, since an exception is
// expected.
struct OpenRow {
    const char* name;
    std::function<void(const QString&)> open;
};

class NonRegularSource : public testing::TestWithParam<OpenRow> {};

TEST_P(NonRegularSource, isRefusedWithoutWaiting)
{
    const NamedPipe pipe;
    const auto started = std::chrono::steady_clock::now();
    try {
        GetParam().open(pipe.path());
        FAIL() << "opened";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("Die Quelle ist keine gewöhnliche Datei."));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
}

// Builds a job with the pipe as its source and a target beside it. The refusal must come from the
// source.
ExportJob exportFrom(const QString& source)
{
    return ExportJob{source, QFileInfo(source).absolutePath() + QStringLiteral("/ton.m4r"),
                     TimeSelection::unchecked(0, 2, 2),
                     ExportConfiguration(ExportFileType::ringtone, 44100, 2, 256000, 0, 0)};
}

INSTANTIATE_TEST_SUITE_P(Services, NonRegularSource,
    testing::Values(OpenRow{"probe", [](const QString& path) { probeMedia(path); }},
                    OpenRow{"reader", [](const QString& path) { AudioFileReader reader(path); }},
                    OpenRow{"frameCount", [](const QString& path) { countFramesByDemuxing(path); }},
                    OpenRow{"exporter", [](const QString& path) {
                        runExportJob(exportFrom(path), QFileInfo(path).absolutePath() + QStringLiteral("/x.m4a"), {});
                    }}),
    [](const testing::TestParamInfo<OpenRow>& info) { return std::string(info.param.name); });

TEST(MediaInput, aStopEndsTheOpenAndTheReads)
{
    test::AudioFixtureSpec spec;
    spec.container = test::FixtureContainer::mp3;
    const QString path = test::audioFixture(spec);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(probeMedia(path, nullptr, ProbeDepth::quick, stopped.get_token()), Cancelled);

    std::stop_source stop;
    AudioFileReader reader(path, nullptr, stop.get_token());
    PlanarFloatBuffer buffer(reader.channelCount(), 4096);
    // A token that is not stopped must leave the open and the first read alone.
    EXPECT_EQ(reader.read(buffer, 4096), 4096);
    stop.request_stop();
    EXPECT_THROW(
        {
            while (reader.read(buffer, 4096) > 0) {
            }
        },
        Cancelled);
}

} // namespace
} // namespace belvane::audio
