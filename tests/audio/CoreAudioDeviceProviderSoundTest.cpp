/*
 * Lists the inputs of a running test sound server through the provider and compares their names,
 * order and flags. Null sources loaded with pactl play the part of extra microphones and vanish
 * with their scope, and the fixture restores the default source after each test, so the tests can
 * share one server. The failure test instead aims the provider at a socket path where no server
 * listens.
 */
#include "BelvaneAudio/CoreAudioDeviceProvider.h"

#include "BelvaneAudio/CoreAudioDeviceError.h"
#include "tests/audio/SoundServer.h"
#include "tests/support/RunTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace belvane {
namespace {

using test::pactl;
using test::runTask;

// A null source on the test server for the length of a test.
class LoadedSource {
public:
    LoadedSource(const QString& name, const QString& description)
        : m_module(pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                          QStringLiteral("source_name=") + name,
                          QStringLiteral("description='") + description + QStringLiteral("'")}))
    {
    }
    // Unloads by the index that loading returned, so only this source goes, even while others of
    // the same module are loaded.
    ~LoadedSource() { pactl({QStringLiteral("unload-module"), m_module}); }
    // A copy would unload the same module a second time.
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
    // Runs even after a failed ASSERT, so a changed default source does not reach the next test.
    void TearDown() override { pactl({QStringLiteral("set-default-source"), QString::fromStdString(test::testMicName())}); }
};

TEST_F(DeviceProviderOnServer, ListsSourcesWithoutMonitorsDefaultFirstThenByName)
{
    // Loaded in the reverse of the expected order. A plain text sort would also fail: it puts "Mic
    // 10" before "Mic 9" and the capital M before the small a of "alpha".
    const LoadedSource ten(QStringLiteral("belvane_mic_10"), QStringLiteral("Mic 10"));
    const LoadedSource nine(QStringLiteral("belvane_mic_9"), QStringLiteral("Mic 9"));
    const LoadedSource lower(QStringLiteral("belvane_alpha"), QStringLiteral("alpha"));
    CoreAudioDeviceProvider provider(test::soundServerVariable("PULSE_SERVER"));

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

    // The same provider must notice the new default: Mic 10 moves to the front and BelvaneTestMic
    // drops to its place by name.
    pactl({QStringLiteral("set-default-source"), QStringLiteral("belvane_mic_10")});
    EXPECT_EQ(names(runTask(provider.currentInputDevices())),
              (QStringList{QStringLiteral("Mic 10"), QStringLiteral("alpha"), QStringLiteral("BelvaneTestMic"),
                           QStringLiteral("Mic 9")}));
}

TEST_F(DeviceProviderOnServer, UnreachableServerFailsWithItsCode)
{
    QTemporaryDir folder;
    // The folder is new and empty, so the socket does not exist.
    CoreAudioDeviceProvider provider("unix:" + folder.filePath(QStringLiteral("none")).toStdString());
    try {
        runTask(provider.currentInputDevices());
        FAIL() << "listed devices of no server";
    } catch (const CoreAudioDeviceError& error) {
        EXPECT_EQ(error.status(), PA_ERR_CONNECTIONREFUSED);
        EXPECT_EQ(error.description(), QStringLiteral("PulseAudio-Geräte konnten nicht gelesen werden (Fehlercode 6)."));
    }
}

} // namespace
} // namespace belvane
