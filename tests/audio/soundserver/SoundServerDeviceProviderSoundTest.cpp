/*
 * Runs the device provider against the test sound server while pactl changes that server from
 * outside, so the reported lists can be held against a known set of sources. Sources come and go
 * with a scoped object, and the provider is read either through a one-off query or through a
 * subscription stream. Lists are compared as ordered device names, which checks filtering and
 * sorting together. The default source is state shared by the whole server, so it is put back
 * after each test.
 */
#include "BelvaneAudio/soundserver/SoundServerDeviceProvider.h"

#include "BelvaneAudio/soundserver/SoundServerDeviceError.h"
#include "tests/support/audio/SoundServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/StreamWait.h"
#include "BelvaneCore/concurrency/AsyncStream.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace belvane {
namespace {

using test::pactl;
using test::runTask;
using test::waitUntil;
using namespace std::chrono_literals;
using DeviceList = std::vector<AudioInputDevice>;

// A null source on the test server for the length of a test.
class LoadedSource {
public:
    // pactl prints the index of the module it loaded, and that index is the only handle kept for
    // unloading. The inner quotes keep a description with a space, such as Mic 10, in one piece
    // for the module.
    LoadedSource(const QString& name, const QString& description)
        : m_module(pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                          QStringLiteral("source_name=") + name,
                          QStringLiteral("description='") + description + QStringLiteral("'")}))
    {
    }
    ~LoadedSource() { pactl({QStringLiteral("unload-module"), m_module}); }
    LoadedSource(const LoadedSource&) = delete;
    LoadedSource& operator=(const LoadedSource&) = delete;

private:
    QString m_module;
};

QStringList names(const std::vector<AudioInputDevice>& devices)
{
    QStringList result;
    for (const AudioInputDevice& device : devices)
        result << device.name;
    return result;
}

class DeviceProviderOnServer : public testing::Test {
protected:
    // Runs after the test body's own sources are unloaded, and also after a failed ASSERT, so the
    // next test starts with the test microphone as default.
    void TearDown() override { pactl({QStringLiteral("set-default-source"), QString::fromStdString(test::testMicName())}); }
};

// Behind the default, names sort without regard to case and with numbers by value: alpha, Mic 9,
// Mic 10. A plain character comparison would give Mic 10, Mic 9, alpha.
TEST_F(DeviceProviderOnServer, ListsSourcesWithoutMonitorsDefaultFirstThenByName)
{
    // Loaded in the order 10, 9, alpha, so a list in load order would fail.
    const LoadedSource ten(QStringLiteral("belvane_mic_10"), QStringLiteral("Mic 10"));
    const LoadedSource nine(QStringLiteral("belvane_mic_9"), QStringLiteral("Mic 9"));
    const LoadedSource lower(QStringLiteral("belvane_alpha"), QStringLiteral("alpha"));
    SoundServerDeviceProvider provider(test::soundServerVariable("PULSE_SERVER"));

    const std::vector<AudioInputDevice> devices = runTask(provider.currentInputDevices());
    EXPECT_EQ(names(devices), (QStringList{QStringLiteral("BelvaneTestMic"), QStringLiteral("alpha"),
                                          QStringLiteral("Mic 9"), QStringLiteral("Mic 10")}));
    ASSERT_EQ(devices.size(), 4U);
    EXPECT_TRUE(devices[0].isDefault);
    EXPECT_EQ(std::count_if(devices.begin(), devices.end(), [](const auto& d) { return d.isDefault; }), 1);
    const AudioInputDevice& nineDevice = devices[2];
    EXPECT_TRUE(nineDevice.isAlive);
    EXPECT_TRUE(nineDevice.isVirtual);
    EXPECT_FALSE(nineDevice.manufacturer.has_value());
    EXPECT_GT(nineDevice.channelCount, 0);
    EXPECT_GT(nineDevice.nominalSampleRate, 0.0);

    // The same provider is asked again and must report the new default. The test microphone loses
    // its first place and sorts between alpha and Mic 9.
    pactl({QStringLiteral("set-default-source"), QStringLiteral("belvane_mic_10")});
    EXPECT_EQ(names(runTask(provider.currentInputDevices())),
              (QStringList{QStringLiteral("Mic 10"), QStringLiteral("alpha"), QStringLiteral("BelvaneTestMic"),
                           QStringLiteral("Mic 9")}));
}

// Takes lists from a subscription until one satisfies the condition.
std::optional<DeviceList> nextListWhere(AsyncStream<DeviceList>& stream, const std::function<bool(const QStringList&)>& wanted)
{
    // One change on the server may produce several lists, so those that do not fit are dropped.
    // The search gives up when ten seconds have passed or as soon as one two-second wait yields
    // nothing.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::optional<DeviceList> devices = test::nextWithin(stream, 2s);
        if (!devices)
            return std::nullopt;
        if (wanted(names(*devices)))
            return devices;
    }
    return std::nullopt;
}

TEST_F(DeviceProviderOnServer, SubscriberSeesSourcesComeAndGoButNeverMonitors)
{
    SoundServerDeviceProvider provider(test::soundServerVariable("PULSE_SERVER"));
    AsyncStream<DeviceList> updates = runTask(provider.deviceUpdates());
    // The current state arrives as the first list, before the test has changed anything on the
    // server.
    const std::optional<DeviceList> first = runTask(updates.next());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(names(*first), QStringList{QStringLiteral("BelvaneTestMic")});

    // Held by pointer so that the source can be unloaded in the middle of the test, with the
    // subscription still open.
    auto source = std::make_unique<LoadedSource>(QStringLiteral("belvane_hot_mic"), QStringLiteral("Mic 10"));
    const auto withHot = [](const QStringList& list) { return list.contains(QStringLiteral("Mic 10")); };
    const std::optional<DeviceList> added = nextListWhere(updates, withHot);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(names(*added), (QStringList{QStringLiteral("BelvaneTestMic"), QStringLiteral("Mic 10")}));
    for (const AudioInputDevice& device : *added)
        EXPECT_FALSE(device.name.contains(QStringLiteral("Monitor"))) << device.name.toStdString();

    source.reset();
    const std::optional<DeviceList> removed = nextListWhere(updates, [](const QStringList& list) {
        return !list.contains(QStringLiteral("Mic 10"));
    });
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(names(*removed), QStringList{QStringLiteral("BelvaneTestMic")});
}

TEST_F(DeviceProviderOnServer, ChangedDefaultReachesEverySubscriberAndALeaverIsRemoved)
{
    const LoadedSource other(QStringLiteral("belvane_other_mic"), QStringLiteral("Anderes Mikrofon"));
    SoundServerDeviceProvider provider(test::soundServerVariable("PULSE_SERVER"));
    AsyncStream<DeviceList> staying = runTask(provider.deviceUpdates());
    {
        // The end of this scope destroys the stream, and that alone has to end the subscription.
        AsyncStream<DeviceList> leaving = runTask(provider.deviceUpdates());
        EXPECT_EQ(provider.subscriberCount(), 2);
        ASSERT_TRUE(runTask(leaving.next()).has_value());
    }
    // Polled, since the removal may complete only after the stream is gone.
    EXPECT_TRUE(waitUntil([&] { return provider.subscriberCount() == 1; }));

    pactl({QStringLiteral("set-default-source"), QStringLiteral("belvane_other_mic")});
    const std::optional<DeviceList> changed = nextListWhere(staying, [](const QStringList& list) {
        return !list.isEmpty() && list.front() == QStringLiteral("Anderes Mikrofon");
    });
    ASSERT_TRUE(changed.has_value());
    EXPECT_TRUE(changed->front().isDefault);
}

TEST_F(DeviceProviderOnServer, UnreachableServerSaysWhatTheUserCanDo)
{
    QTemporaryDir folder;
    // Nothing in the new temporary folder is called none, so no server can answer at this socket
    // path.
    SoundServerDeviceProvider provider("unix:" + folder.filePath(QStringLiteral("none")).toStdString());
    try {
        runTask(provider.currentInputDevices());
        FAIL() << "listed devices of no server";
    } catch (const SoundServerDeviceError& error) {
        EXPECT_EQ(error.status(), PA_ERR_CONNECTIONREFUSED);
        EXPECT_EQ(error.description(),
                  QStringLiteral("Der Soundserver hat die Verbindung abgelehnt. Starte den Soundserver oder "
                                 "melde dich als der Benutzer an, der ihn ausführt."));
    }
}

} // namespace
} // namespace belvane
