#pragma once

#include "BelvaneAudio/soundserver/PulseConnection.h"
#include "BelvaneCore/domain/AudioInputDevice.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace belvane::audio {

// How the sound server's sources become input devices: monitors of outputs
// are left out (they are the system-audio path), and so is a source without
// channels.
std::optional<AudioInputDevice> makeInputDevice(const pa_source_info& source, const std::string& defaultSourceName);

// The default device first, then by name as a file manager lists names
// (case-insensitive, digit runs by value), then by id.
void sortInputDevices(std::vector<AudioInputDevice>& devices);

// Reads the list through a ready connection, lock held; throws PulseError.
std::vector<AudioInputDevice> readInputDevices(PulseConnection& connection, PulseConnection::Lock& lock,
                                               std::chrono::milliseconds timeout);

} // namespace belvane::audio
