/*
 * Holds the facts about one audio input, picks a fallback device from a list and converts devices
 * to and from JSON. The values are stored as given, both by the constructor and by the decoder
 * that calls it. The constructor, the hash and both codec directions each name the members one by
 * one, so a new member has to be added in each place.
 */
#include "BelvaneCore/domain/AudioInputDevice.h"

#include "BelvaneCore/json/JsonRecord.h"
#include "BelvaneCore/domain/ValueHash.h"

#include <algorithm>
#include <utility>

namespace belvane {

// Parameters and members share their names: outside the parentheses the member is meant, inside
// them the parameter.
AudioInputDevice::AudioInputDevice(std::uint32_t id, QString name, std::optional<QString> manufacturer, bool isDefault,
    bool isAlive, bool isRunning, bool isVirtual, std::int64_t channelCount, double nominalSampleRate)
    : id(id)
    , name(std::move(name))
    , manufacturer(std::move(manufacturer))
    , isDefault(isDefault)
    , isAlive(isAlive)
    , isRunning(isRunning)
    , isVirtual(isVirtual)
    , channelCount(channelCount)
    , nominalSampleRate(nominalSampleRate)
{
}

// Returns a copy, so the result does not depend on the span staying alive. An empty list, or one
// without an alive device, gives nullopt.
std::optional<AudioInputDevice> AudioInputDevice::preferred(std::span<const AudioInputDevice> devices)
{
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not form one list.
    const auto passes = {
        +[](const AudioInputDevice& d) { return d.isDefault && d.isAlive; },
        +[](const AudioInputDevice& d) { return d.isAlive && !d.isVirtual; },
        +[](const AudioInputDevice& d) { return d.isAlive; },
    };
    // The whole list is searched for one rule before the next is tried, so rule order outranks
    // list order. With a dead default, an alive virtual device and an alive hardware device, in
    // that order, the first pass finds nothing and the second returns the hardware device.
    for (const auto test : passes) {
        const auto found = std::find_if(devices.begin(), devices.end(), test);
        if (found != devices.end())
            return *found;
    }
    return std::nullopt;
}

size_t qHash(const AudioInputDevice& device, size_t seed) noexcept
{
    seed = qHashMulti(seed, device.id, device.name);
    seed = hashOptional(device.manufacturer, seed);
    seed = qHashMulti(seed, device.isDefault, device.isAlive, device.isRunning, device.isVirtual, device.channelCount);
    return hashNumber(device.nominalSampleRate, seed);
}

} // namespace belvane

namespace belvane::json {

QJsonValue Codec<AudioInputDevice>::encode(const AudioInputDevice& device)
{
    return ObjectWriter()
        .add(u"id", device.id)
        .add(u"name", device.name)
        .add(u"manufacturer", device.manufacturer)
        .add(u"isDefault", device.isDefault)
        .add(u"isAlive", device.isAlive)
        .add(u"isRunning", device.isRunning)
        .add(u"isVirtual", device.isVirtual)
        .add(u"channelCount", device.channelCount)
        .add(u"nominalSampleRate", device.nominalSampleRate)
        .value();
}

AudioInputDevice Codec<AudioInputDevice>::decode(const QJsonValue& value)
{
    const ObjectReader reader(value);
    // The manufacturer is the one field read as optional, matching the member that may be empty.
    return AudioInputDevice(reader.required<std::uint32_t>(u"id"), reader.required<QString>(u"name"),
        reader.optional<QString>(u"manufacturer"), reader.required<bool>(u"isDefault"), reader.required<bool>(u"isAlive"),
        reader.required<bool>(u"isRunning"), reader.required<bool>(u"isVirtual"),
        reader.required<std::int64_t>(u"channelCount"), reader.required<double>(u"nominalSampleRate"));
}

} // namespace belvane::json
