#pragma once

#include "BelvaneAudio/capture/OutputPicking.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace belvane {

class CaptureError;

// Asks which sound-server output a system-audio recording takes the sound of:
// it lists the server's outputs (sinks) and lets the application's own
// chooser ask the user, since no desktop service offers system audio. A
// courtesy, not a security boundary: any program of the same user can record
// a monitor without asking.
//
// The chooser is a callback, so the audio library stays free of widgets. It
// runs on the main thread, gets the outputs with the default one first (to be
// preselected) and must not block: it shows its question and later calls
// `answer` once, from any thread, with the chosen output or with nothing for a
// cancel. `dismiss`, when set, closes a question nobody waits for any more.
//
// Bound to the main thread. At most one choice is pending; the first of an
// answer or the waiting task's stop ends it, and later answers are ignored.
// There is no time limit.
class OutputPickerService final : public OutputPicking {
public:
    using Answer = std::function<void(std::optional<SystemAudioTarget>)>;
    struct Chooser {
        std::function<void(std::vector<SystemAudioTarget> outputs, Answer answer)> present;
        std::function<void()> dismiss;
    };

    // Takes the first output offered, the default one, without asking; for
    // the composition root until the window has its own chooser.
    static Chooser defaultOutputChooser();

    // server: the sound server's address, empty for the one PULSE_SERVER or
    // the client configuration names. Main thread; never fails.
    explicit OutputPickerService(Chooser chooser, std::string server = {});
    ~OutputPickerService() override;
    OutputPickerService(const OutputPickerService&) = delete;
    OutputPickerService& operator=(const OutputPickerService&) = delete;

    QCoro::Task<SystemAudioTarget> chooseOutput(std::stop_token stop) override;

    // The outputs (sinks) with the default one first, the others in the
    // server's order. Blocks up to timeout; throws CaptureError::systemAudio
    // when no server answers or it has no output.
    static std::vector<SystemAudioTarget> listOutputs(const std::string& server, std::chrono::milliseconds timeout);
    // The failure of a listing the server did not answer; code is libpulse's.
    static CaptureError serverFailure(std::int32_t code);

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace belvane
