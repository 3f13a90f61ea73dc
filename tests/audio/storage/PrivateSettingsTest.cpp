/*
 * Checks that the settings file gets mode 0600 and its folder 0700 while the umask takes no bits
 * away.
 */
#include "BelvaneAudio/storage/PrivateSettings.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace belvane {
namespace {

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(PrivateSettings, theSettingsFileIsOursAloneWhateverTheUmask)
{
    const mode_t previous = ::umask(0);
    {
        const std::unique_ptr<QSettings> settings = openPrivateSettings();
        settings->setValue(QStringLiteral("probe"), 1);
        // The file has to be on disk before its mode is read: modeOf gives 0 for a path it cannot
        // stat.
        settings->sync();
        EXPECT_EQ(settings->status(), QSettings::NoError);
        EXPECT_EQ(modeOf(settings->fileName()), 0600U);
        EXPECT_EQ(modeOf(QFileInfo(settings->fileName()).absolutePath()), 0700U);
        settings->remove(QStringLiteral("probe"));
    }
    ::umask(previous);
}

} // namespace
} // namespace belvane
