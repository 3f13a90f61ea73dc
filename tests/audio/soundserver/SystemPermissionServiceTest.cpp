/*
 * Tests what SystemPermissionService does without a sound server: its answers for screen capture,
 * and the launch of the desktop's sound settings. For the launch, PATH is replaced by a folder of
 * small scripts that write their own name and arguments to a file, which the test then reads. PATH
 * and the desktop variable belong to the whole process, so the fixture restores them after each
 * row.
 */
#include "BelvaneAudio/soundserver/SystemPermissionService.h"

#include "tests/support/RunTask.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace belvane {
namespace {

using test::runTask;

class SystemPermissionServiceTest : public testing::Test {
protected:
    // Declared before the settings, whose path comes from it. Members are destroyed in reverse
    // order, so the settings are written out while the folder still exists.
    QTemporaryDir m_folder;
    QSettings m_defaults{m_folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat};
};

TEST_F(SystemPermissionServiceTest, SystemAudioIsAlwaysChosenInThePicker)
{
    SystemPermissionService service(m_defaults);
    EXPECT_EQ(runTask(service.status(PermissionKind::screenCapture)), PermissionState::pickerMediated);
    // Asking for the status must leave no trace; only request() records that the user was asked.
    EXPECT_FALSE(m_defaults.contains(SystemPermissionService::screenRequestKey()));
    EXPECT_EQ(runTask(service.request(PermissionKind::screenCapture)), PermissionState::pickerMediated);
    EXPECT_EQ(runTask(service.status(PermissionKind::screenCapture)), PermissionState::pickerMediated);
    QSettings reread(m_folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    // The key is spelled out instead of taken from screenRequestKey(), so a renamed key, which
    // would no longer find values already stored, fails here.
    EXPECT_TRUE(reread.value(QStringLiteral("didRequestScreenCapturePermission")).toBool());
}

// installed and desktop set up the environment of a row; program and arguments are what the record
// must show afterwards.
struct SettingsCase {
    const char* name;
    PermissionKind kind;
    bool installed;
    const char* program;
    const char* desktop;
    const char* arguments;
};

// Puts the program's environment back after each row.
class SoundSettingsLaunch : public testing::TestWithParam<SettingsCase> {
protected:
    void TearDown() override
    {
        qputenv("PATH", m_path);
        qputenv("XDG_CURRENT_DESKTOP", m_desktop);
    }

    // Read when the fixture is built, before the test body changes them. Each row gets a fixture
    // of its own.
    QByteArray m_path = qgetenv("PATH");
    QByteArray m_desktop = qgetenv("XDG_CURRENT_DESKTOP");
};

// Stand-in programs on PATH record how they were started.
TEST_P(SoundSettingsLaunch, StartsTheDesktopsSoundSettings)
{
    const SettingsCase& row = GetParam();
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("started"));
    for (const char* program : {"pavucontrol", "gnome-control-center", "systemsettings"}) {
        if (!row.installed)
            break;
        QFile script(bin.filePath(QString::fromLatin1(program)));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"${0##*/} $*\" > '" + record.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Replaces PATH rather than extending it, so that a real settings program on the machine can't
    // be started.
    qputenv("PATH", bin.path().toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", row.desktop);

    QTemporaryDir folder;
    QSettings defaults(folder.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
    SystemPermissionService service(defaults);
    runTask(service.openSystemSettings(row.kind));
    if (!row.installed) {
        // The condition is never met, so this is a plain wait of 300 ms that gives a wrongly
        // started program time to leave its record.
        test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_FALSE(QFile::exists(record));
        return;
    }
    // The shell creates the record before echo fills it, so waiting for the file alone could end
    // with an empty one.
    ASSERT_TRUE(test::waitUntil([&] { QFile f(record); return f.open(QIODevice::ReadOnly) && f.size() > 0; }));
    QFile started(record);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), QByteArray(row.program) + " " + row.arguments);
}

// Except in the last row all three programs are present, so the desktop alone decides which one
// starts. "ubuntu:GNOME" is a colon-separated list in which GNOME must be found. An empty or other
// desktop gets pavucontrol, where the kind picks the tab: 4 for the microphone, 3 for screen
// capture.
INSTANTIATE_TEST_SUITE_P(
    Programs, SoundSettingsLaunch,
    testing::Values(
        SettingsCase{"InputsWithoutDesktop", PermissionKind::microphone, true, "pavucontrol", "", "--tab=4"},
        SettingsCase{"OutputsOnOtherDesktop", PermissionKind::screenCapture, true, "pavucontrol", "XFCE", "--tab=3"},
        SettingsCase{"GnomeOnGnome", PermissionKind::microphone, true, "gnome-control-center", "ubuntu:GNOME", "sound"},
        SettingsCase{"PlasmaOnKde", PermissionKind::screenCapture, true, "systemsettings", "KDE", "kcm_pulseaudio"},
        SettingsCase{"NoneInstalled", PermissionKind::microphone, false, "", "", ""}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

} // namespace
} // namespace belvane
