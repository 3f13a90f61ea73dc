/*
 * Checks two parts of the permission service: how a system audio request is recorded in the
 * settings, and which sound settings program is started for a desktop. For the second part the
 * test replaces PATH with a folder of small scripts, lets the service start one, and compares the
 * line the script wrote with the expected program and arguments. Rows where nothing can start
 * expect an error text instead.
 */
#include "BelvaneAudio/soundserver/SystemPermissionService.h"
#include "BelvaneAudio/soundserver/SoundSettingsError.h"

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
    QTemporaryDir m_folder;
    // Must follow m_folder, whose path it uses. Being destroyed first, it can still write its file
    // before the folder is deleted.
    QSettings m_defaults{m_folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat};
};

TEST_F(SystemPermissionServiceTest, SystemAudioIsAlwaysChosenInThePicker)
{
    SystemPermissionService service(m_defaults);
    EXPECT_EQ(runTask(service.status(PermissionKind::systemAudio)), PermissionState::pickerMediated);
    // Asking for the status must leave no trace; only the request sets the flag.
    EXPECT_FALSE(m_defaults.contains(SystemPermissionService::systemAudioRequestKey()));
    EXPECT_EQ(runTask(service.request(PermissionKind::systemAudio)), PermissionState::pickerMediated);
    EXPECT_EQ(runTask(service.status(PermissionKind::systemAudio)), PermissionState::pickerMediated);
    // The key is spelled out below instead of taken from systemAudioRequestKey(), so renaming it,
    // which would orphan stored flags, fails here.
    QSettings reread(m_folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    EXPECT_TRUE(reread.value(QStringLiteral("didRequestScreenCapturePermission")).toBool());
}

// With none the search path leads to an empty folder; with broken the programs are found and
// executable but cannot run.
enum class Installed { all, none, broken };

struct SettingsCase {
    const char* name;
    PermissionKind kind;
    Installed installed;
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
        if (row.installed == Installed::none)
            break;
        // Each working script writes its own name without the folder, then its arguments:
        // pavucontrol started with --tab=4 records "pavucontrol --tab=4".
        QFile script(bin.filePath(QString::fromLatin1(program)));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // A broken one names an interpreter that is not there, so it cannot start.
        script.write(row.installed == Installed::broken ? "#!/nonexistent/sh\n"
                                                        : "#!/bin/sh\necho \"${0##*/} $*\" > '" + record.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Replaces PATH instead of extending it, so programs installed on the machine cannot be found
    // there. The scripts still run because they name /bin/sh in full.
    qputenv("PATH", bin.path().toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", row.desktop);

    QTemporaryDir folder;
    QSettings defaults(folder.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
    SystemPermissionService service(defaults);
    if (row.installed != Installed::all) {
        try {
            runTask(service.openSystemSettings(row.kind));
            ADD_FAILURE() << "a dead button would say nothing";
        } catch (const SoundSettingsError& error) {
            EXPECT_EQ(error.description(), QString::fromUtf8(row.arguments));
        }
        EXPECT_FALSE(QFile::exists(record));
        return;
    }
    runTask(service.openSystemSettings(row.kind));
    // The program may still be starting when the call returns, and the shell creates the record
    // before echo fills it, so mere existence would be too early.
    ASSERT_TRUE(test::waitUntil([&] { QFile f(record); return f.open(QIODevice::ReadOnly) && f.size() > 0; }));
    QFile started(record);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), QByteArray(row.program) + " " + row.arguments);
}

// An empty desktop or one such as XFCE leads to pavucontrol, with tab 4 for the microphone and tab
// 3 for system audio. In ubuntu:GNOME the desktop is one entry of a colon-separated list.
INSTANTIATE_TEST_SUITE_P(
    Programs, SoundSettingsLaunch,
    testing::Values(
        SettingsCase{"InputsWithoutDesktop", PermissionKind::microphone, Installed::all, "pavucontrol", "", "--tab=4"},
        SettingsCase{"OutputsOnOtherDesktop", PermissionKind::systemAudio, Installed::all, "pavucontrol", "XFCE", "--tab=3"},
        SettingsCase{"GnomeOnGnome", PermissionKind::microphone, Installed::all, "gnome-control-center", "ubuntu:GNOME", "sound"},
        SettingsCase{"PlasmaOnKde", PermissionKind::systemAudio, Installed::all, "systemsettings", "KDE", "kcm_pulseaudio"},
        // For a failure the last column is what the user is told.
        SettingsCase{"NoneInstalled", PermissionKind::microphone, Installed::none, "", "",
                     "Auf diesem Computer ist kein Programm für die Toneinstellungen installiert, etwa pavucontrol. "
                     "Öffne die Toneinstellungen deiner Arbeitsumgebung selbst."},
        SettingsCase{"InstalledButBroken", PermissionKind::microphone, Installed::broken, "", "",
                     "Die Toneinstellungen („pavucontrol“) ließen sich nicht starten."}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

} // namespace
} // namespace belvane
