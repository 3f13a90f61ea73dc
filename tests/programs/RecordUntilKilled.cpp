// Records the private sound server's virtual microphone into the given
// folder's "Recordings" until it is killed, writing "recorded <seconds>" on
// standard output after every progress report (the audio is in the file by
// then), so a test can kill it in the middle of a recording.
#include "BelvaneAudio/capture/AudioCaptureSessionFactory.h"
#include "BelvaneAudio/soundserver/SoundServerDeviceProvider.h"
#include "BelvaneAudio/storage/AppDirectories.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/RecordingSession.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

using namespace belvane;

class NoOutputPicker : public OutputPicking {
public:
    // The factory takes a picker, but only an input device is recorded here; a request for an
    // output would throw instead of waiting for a choice.
    QCoro::Task<SystemAudioTarget> chooseOutput(std::stop_token) override { throw Cancelled(); }
};

// base and server are taken by value, so the coroutine frame keeps its own copies across
// suspensions; status refers to main's local, which lives until exec returns.
QCoro::Task<> record(QString base, std::string server, int& status)
{
    try {
        const AppDirectories directories(base);
        SoundServerDeviceProvider devices(server);
        const std::vector<AudioInputDevice> listed = co_await devices.currentInputDevices();
        const auto mic = std::find_if(listed.begin(), listed.end(), [](const AudioInputDevice& device) {
            return device.name == QStringLiteral("BelvaneTestMic");
        });
        if (mic == listed.end())
            throw std::runtime_error("no BelvaneTestMic");
        AudioCaptureSessionFactory factory(directories, std::make_shared<NoOutputPicker>(), server);
        const std::shared_ptr<AudioCaptureSession> session = co_await factory.makeSession(AudioSource::inputDevice(*mic), RecordingSession::longestDuration);
        AsyncStream<CaptureProgress> progress = session->progress();
        co_await session->start({});
        std::printf("file %s\n", session->recordingFileName().toUtf8().constData());
        // Standard output to a pipe is buffered in blocks, and a kill drops what is still in the
        // buffer, so each line is flushed at once.
        std::fflush(stdout);
        while (const std::optional<CaptureProgress> report = co_await progress.next()) {
            // Seventeen significant digits let the reader get back the exact double.
            std::printf("recorded %.17g\n", report->elapsed);
            std::fflush(stdout);
        }
        // Reached when the progress stream ends by itself rather than by a kill; 3 tells this
        // apart from the 2 of an exception.
        status = 3;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 2;
    }
    QCoreApplication::exit(status);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const char* server = std::getenv("PULSE_SERVER");
    if (argc != 2 || server == nullptr) {
        std::fprintf(stderr, "usage: PULSE_SERVER=... %s BASE\n", argv[0]);
        return 2;
    }
    int status = 0;
    // A QCoro task starts at once, so record runs to its first real suspension here and the event
    // loop carries it on from there.
    QCoro::Task<> recording = record(QString::fromLocal8Bit(argv[1]), server, status);
    return application.exec();
}
