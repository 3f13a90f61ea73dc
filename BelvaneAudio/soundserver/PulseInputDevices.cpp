/*
 * Asks the server for its default source, then for all sources, and turns the usable ones into a
 * sorted device list. The order matters: onSource runs once per source on the loop's thread and
 * marks the default device by the name that the first request stored in SourceList.
 */
#include "BelvaneAudio/soundserver/PulseInputDevices.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace belvane::audio {

namespace {

struct SourceList {
    std::string defaultSourceName;
    std::vector<AudioInputDevice> devices;
};

// The list ends with a call that carries no source and a nonzero eol, so that call adds nothing.
void onSource(pa_context*, const pa_source_info* source, int eol, void* userdata)
{
    if (eol != 0 || !source)
        return;
    auto* list = static_cast<SourceList*>(userdata);
    if (std::optional<AudioInputDevice> device = makeInputDevice(*source, list->defaultSourceName))
        list->devices.push_back(std::move(*device));
}

} // namespace

std::optional<AudioInputDevice> makeInputDevice(const pa_source_info& source, const std::string& defaultSourceName)
{
    if (source.monitor_of_sink != PA_INVALID_INDEX || source.sample_spec.channels == 0)
        return std::nullopt;
    QString name = QString::fromUtf8(source.description ? source.description : "");
    // A source with index 3 and no description is shown as "Audioeingang 3".
    if (name.isEmpty())
        name = QStringLiteral("Audioeingang ") + QString::number(source.index);
    std::optional<QString> manufacturer;
    if (const char* vendor = source.proplist ? pa_proplist_gets(source.proplist, PA_PROP_DEVICE_VENDOR_NAME) : nullptr)
        manufacturer = QString::fromUtf8(vendor);
    // An unplugged jack leaves the source listed but not usable.
    const bool alive = !(source.active_port && source.active_port->available == PA_PORT_AVAILABLE_NO);
    const bool isDefault = source.name && defaultSourceName == source.name;
    return AudioInputDevice(source.index, std::move(name), std::move(manufacturer), isDefault, alive,
                            source.state == PA_SOURCE_RUNNING, (source.flags & PA_SOURCE_HARDWARE) == 0,
                            source.sample_spec.channels, static_cast<double>(source.sample_spec.rate));
}

void sortInputDevices(std::vector<AudioInputDevice>& devices)
{
    // Qt's collator ignores numeric mode under the C locale; a neutral
    // language keeps "Mic 9" before "Mic 10" there too.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator{locale};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that compare equal fall back to the id: "mic 2" with id 7 comes after "Mic 2" with id
    // 4, so the order does not depend on the server's.
    std::stable_sort(devices.begin(), devices.end(), [&](const AudioInputDevice& a, const AudioInputDevice& b) {
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        const int order = collator.compare(a.name, b.name);
        return order != 0 ? order < 0 : a.id < b.id;
    });
}

std::vector<AudioInputDevice> readInputDevices(PulseConnection& connection, PulseConnection::Lock& lock,
                                               std::chrono::milliseconds timeout)
{
    // The timeout applies to each of the two requests, so with 3 s the call can take nearly 6 s. A
    // PulseError from either one discards the partial list.
    SourceList list;
    list.defaultSourceName = connection.serverInfo(lock, timeout).defaultSourceName;
    connection.run(lock, [&list](pa_context* context) {
        return pa_context_get_source_info_list(context, &onSource, &list);
    }, timeout);
    sortInputDevices(list.devices);
    // A member of a local is not moved implicitly on return; without std::move the vector would be
    // copied.
    return std::move(list.devices);
}

} // namespace belvane::audio
