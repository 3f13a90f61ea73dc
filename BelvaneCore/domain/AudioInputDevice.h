#pragma once

#include "BelvaneCore/json/Json.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace belvane {

// One audio input as the device list reports it. On Linux the id is the sound
// server's source index and a virtual device is one without hardware behind it
// (monitors included).
struct AudioInputDevice {
    AudioInputDevice(std::uint32_t id, QString name, std::optional<QString> manufacturer, bool isDefault, bool isAlive,
        bool isRunning, bool isVirtual, std::int64_t channelCount, double nominalSampleRate);

    // The device to use when the user has chosen none: the first alive default
    // device, else the first alive hardware device, else the first alive one.
    static std::optional<AudioInputDevice> preferred(std::span<const AudioInputDevice> devices);

    bool operator==(const AudioInputDevice&) const = default;

    std::uint32_t id;
    QString name;
    std::optional<QString> manufacturer;
    bool isDefault;
    bool isAlive;
    bool isRunning;
    bool isVirtual;
    std::int64_t channelCount;
    // Hz.
    double nominalSampleRate;
};

size_t qHash(const AudioInputDevice& device, size_t seed = 0) noexcept;

} // namespace belvane

// "manufacturer" is left out when absent; every other key is required.
template <>
struct belvane::json::Codec<belvane::AudioInputDevice> {
    static QJsonValue encode(const AudioInputDevice& device);
    static AudioInputDevice decode(const QJsonValue& value);
};

template <>
struct std::hash<belvane::AudioInputDevice> {
    size_t operator()(const belvane::AudioInputDevice& device) const noexcept { return belvane::qHash(device); }
};
