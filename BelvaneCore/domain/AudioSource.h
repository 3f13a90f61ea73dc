#pragma once

#include "BelvaneCore/domain/AudioInputDevice.h"
#include "BelvaneCore/json/Json.h"
#include "BelvaneCore/domain/RawValue.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <variant>

namespace belvane {

// The three kinds of source, named for the user.
enum class AudioSourceKind { file, systemAudio, inputDevice };

QString toRaw(AudioSourceKind kind);
template <>
std::optional<AudioSourceKind> fromRaw<AudioSourceKind>(QStringView raw);
template <>
std::span<const AudioSourceKind> allCases<AudioSourceKind>();
// "Datei", "Systemaudio", "Mikrofon".
QString title(AudioSourceKind kind);

// Where audio comes from. The alternatives stand in this order, which is also
// the order of the JSON case names and of hashing.
struct AudioSource {
    struct File {
        QUrl url;
        bool operator==(const File&) const = default;
    };
    struct SystemAudio {
        bool operator==(const SystemAudio&) const = default;
    };
    struct InputDevice {
        AudioInputDevice device;
        bool operator==(const InputDevice&) const = default;
    };

    static AudioSource file(QUrl url) { return { File { std::move(url) } }; }
    static AudioSource systemAudio() { return { SystemAudio {} }; }
    static AudioSource inputDevice(AudioInputDevice device) { return { InputDevice { std::move(device) } }; }

    AudioSourceKind kind() const { return static_cast<AudioSourceKind>(value.index()); }

    bool operator==(const AudioSource&) const = default;

    std::variant<File, SystemAudio, InputDevice> value;
};

size_t qHash(const AudioSource& source, size_t seed = 0) noexcept;

} // namespace belvane

template <>
struct belvane::json::Codec<belvane::AudioSourceKind> : RawEnumCodec<AudioSourceKind> {};

// {"file":{"_0":url}}, {"systemAudio":{}} or {"inputDevice":{"_0":device}}.
template <>
struct belvane::json::Codec<belvane::AudioSource> {
    static QJsonValue encode(const AudioSource& source);
    static AudioSource decode(const QJsonValue& value);
};

template <>
struct std::hash<belvane::AudioSource> {
    size_t operator()(const belvane::AudioSource& source) const noexcept { return belvane::qHash(source); }
};
