/*
 * Tests the two steps from PulseAudio's source descriptions to the list of input devices:
 * makeInputDevice turns one source into a device or into nothing, and sortInputDevices puts the
 * devices in order. The PulseAudio structures are filled by hand, so no server is needed.
 */
#include "BelvaneAudio/soundserver/PulseInputDevices.h"

#include <gtest/gtest.h>

#include <vector>

namespace belvane::audio {
namespace {

// The fields of a source that vary between rows, with the device they should give; nullopt means
// the source is left out.
struct SourceCase {
    const char* name;
    std::uint32_t monitorOf;
    std::uint8_t channels;
    const char* description;
    const char* vendor;
    pa_port_available_t port;
    pa_source_state_t state;
    pa_source_flags_t flags;
    std::optional<AudioInputDevice> expected;
};

TEST(PulseInputDevices, SourcesBecomeInputDevices)
{
    // Of the four flags in an expected device, the first is true throughout, as each source bears
    // the default's name. The second is false only for PA_PORT_AVAILABLE_NO, the third true only
    // for PA_SOURCE_RUNNING, the fourth true only without PA_SOURCE_HARDWARE. An empty description
    // is replaced by a name made from the index, here "Audioeingang 7".
    const std::vector<SourceCase> rows{
        {"hardwareDefault", PA_INVALID_INDEX, 2, "USB Mic", "Acme", PA_PORT_AVAILABLE_YES, PA_SOURCE_RUNNING,
         PA_SOURCE_HARDWARE, AudioInputDevice(7, "USB Mic", QStringLiteral("Acme"), true, true, true, false, 2, 44100)},
        {"monitorLeftOut", 3, 2, "Monitor", nullptr, PA_PORT_AVAILABLE_UNKNOWN, PA_SOURCE_IDLE, PA_SOURCE_NOFLAGS,
         std::nullopt},
        {"noChannelsLeftOut", PA_INVALID_INDEX, 0, "Mute", nullptr, PA_PORT_AVAILABLE_UNKNOWN, PA_SOURCE_IDLE,
         PA_SOURCE_NOFLAGS, std::nullopt},
        {"unnamed", PA_INVALID_INDEX, 1, "", nullptr, PA_PORT_AVAILABLE_UNKNOWN, PA_SOURCE_SUSPENDED,
         PA_SOURCE_NOFLAGS, AudioInputDevice(7, "Audioeingang 7", std::nullopt, true, true, false, true, 1, 44100)},
        {"unpluggedJack", PA_INVALID_INDEX, 2, "Headset", nullptr, PA_PORT_AVAILABLE_NO, PA_SOURCE_IDLE,
         PA_SOURCE_HARDWARE, AudioInputDevice(7, "Headset", std::nullopt, true, false, false, false, 2, 44100)},
    };
    for (const SourceCase& row : rows) {
        SCOPED_TRACE(row.name);
        pa_proplist* properties = pa_proplist_new();
        // Without a vendor the key stays unset, and the manufacturer must then be nullopt, not an
        // empty string.
        if (row.vendor)
            pa_proplist_sets(properties, PA_PROP_DEVICE_VENDOR_NAME, row.vendor);
        pa_source_port_info port{};
        port.available = row.port;
        pa_source_info source{};
        source.name = "the_source";
        source.index = 7;
        source.description = row.description;
        source.sample_spec = pa_sample_spec{PA_SAMPLE_FLOAT32LE, 44100, row.channels};
        // PA_INVALID_INDEX marks a source that is no sink's monitor; a real index such as 3 makes
        // it one.
        source.monitor_of_sink = row.monitorOf;
        source.flags = row.flags;
        source.proplist = properties;
        source.state = row.state;
        source.active_port = &port;
        EXPECT_EQ(makeInputDevice(source, "the_source"), row.expected);
        // The source only points to the list, so it is freed by hand, after the conversion has
        // read it.
        pa_proplist_free(properties);
    }
}

TEST(PulseInputDevices, DefaultFirstThenNamesWithNumbersByValue)
{
    const auto device = [](std::uint32_t id, const char* name, bool isDefault) {
        return AudioInputDevice(id, QString::fromUtf8(name), std::nullopt, isDefault, true, false, false, 2, 48000);
    };
    // Zeta (3) comes first as the default although its name is last. The two Alphas tie and go by
    // id, 4 before 5, against their order here. Then "mic 9" (2) precedes "Mic 10" (1), since case
    // is ignored and 9 is less than 10.
    std::vector<AudioInputDevice> devices{device(1, "Mic 10", false), device(2, "mic 9", false),
                                          device(3, "Zeta", true), device(5, "Alpha", false),
                                          device(4, "Alpha", false)};
    sortInputDevices(devices);
    std::vector<std::uint32_t> ids;
    for (const AudioInputDevice& d : devices)
        ids.push_back(d.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 4, 5, 2, 1}));
}

} // namespace
} // namespace belvane::audio
