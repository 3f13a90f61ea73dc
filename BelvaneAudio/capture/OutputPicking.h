#pragma once

#include "BelvaneAudio/capture/SystemAudioTarget.h"

#include <QCoro/QCoroTask>

#include <stop_token>

namespace belvane {

// Asks the user which output device's sound a system-audio recording takes
// (implemented by OutputPickerService; tests hand in their own).
class OutputPicking {
public:
    virtual ~OutputPicking() = default;

    // Main thread. The output device (a sound-server sink) the user chose.
    // Throws Cancelled when the user cancels or stop fires,
    // CaptureError::alreadyRunning while a choice is pending and
    // CaptureError::systemAudio when there is nothing to choose from.
    virtual QCoro::Task<SystemAudioTarget> chooseOutput(std::stop_token stop) = 0;
};

} // namespace belvane
