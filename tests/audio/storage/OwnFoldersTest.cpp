#include "BelvaneAudio/storage/AppDirectories.h"
#include "BelvaneAudio/storage/PrivateSettings.h"
#include "BelvaneAudio/waveform/WaveformCache.h"

#include "tests/support/AudioFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RowNames.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace belvane {
namespace {

using namespace std::chrono_literals;

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Sets up the folders as the program does at its start and on its first
// cached waveform, under the given home. Runs in a forked child, so the
// home and the XDG variables change nothing in the test process.
int setUpProgramFolders(const QString& home, std::string& report)
{
    qputenv("HOME", QFile::encodeName(home));
    // The test main points these into the build tree; here the home decides.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qunsetenv(variable);
    const AppDirectories directories = AppDirectories::standard();
    const auto settings = openPrivateSettings();
    settings->setValue(QStringLiteral("probe"), 1);
    settings->sync();
    const WaveformCache cache;
    if (!cache.cacheFileURL({QString(64, QLatin1Char('0')), 100}, true).has_value()) {
        report = "no waveform cache file";
        return 1;
    }
    return 0;
}

struct FolderCase {
    std::string name;
    // Folders below the home that exist at 0755 before the start.
    std::vector<QString> existing;
};

using test::PrintTo;

class OwnFolders : public testing::TestWithParam<FolderCase> {};

// A program makes its own folders private and leaves the mode of every folder
// it did not make alone: the home and the XDG folders that were there stay
// 0755, a missing XDG folder is made 0700, and Belvane's own are 0700.
TEST_P(OwnFolders, areMadePrivateAndNothingElseChanges)
{
    const FolderCase& row = GetParam();
    const QString home = test::scratchDirectory(QStringLiteral("own-folders-") + QString::fromStdString(row.name));
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0755), 0);
    for (const QString& folder : row.existing) {
        ASSERT_TRUE(QDir().mkpath(home + QLatin1Char('/') + folder));
        ASSERT_EQ(::chmod(QFile::encodeName(home + QLatin1Char('/') + folder).constData(), 0755), 0);
    }
    const test::ChildProcessResult result =
        test::runForkedChild([&home](std::string& report) { return setUpProgramFolders(home, report); }, 60s);
    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0) << result.standardOutput.toStdString();

    EXPECT_EQ(modeOf(home), 0755u) << "the home";
    for (const QString& folder : {QStringLiteral(".config"), QStringLiteral(".local"), QStringLiteral(".local/share"),
                                 QStringLiteral(".cache")}) {
        const bool existed = std::find(row.existing.begin(), row.existing.end(), folder) != row.existing.end();
        EXPECT_EQ(modeOf(home + QLatin1Char('/') + folder), existed ? 0755u : 0700u) << folder.toStdString();
    }
    for (const QString& folder :
         {QStringLiteral(".local/share/Belvane"), QStringLiteral(".local/share/Belvane/Recordings"),
          QStringLiteral(".local/share/Belvane/Exports"), QStringLiteral(".local/share/Belvane/Recovery"),
          QStringLiteral(".config/Belvane"), QStringLiteral(".cache/Belvane"), QStringLiteral(".cache/Belvane/Waveforms")})
        EXPECT_EQ(modeOf(home + QLatin1Char('/') + folder), 0700u) << folder.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Homes, OwnFolders,
    testing::Values(FolderCase{"freshProfile", {}},
                    FolderCase{"allXdgFoldersExist",
                               {QStringLiteral(".config"), QStringLiteral(".local"), QStringLiteral(".local/share"),
                                QStringLiteral(".cache")}},
                    FolderCase{"onlyLocalExists", {QStringLiteral(".local")}},
                    FolderCase{"configAndCacheExist", {QStringLiteral(".config"), QStringLiteral(".cache")}},
                    FolderCase{"ourFoldersExistLoose",
                               {QStringLiteral(".config"), QStringLiteral(".config/Belvane"), QStringLiteral(".local"),
                                QStringLiteral(".local/share"), QStringLiteral(".local/share/Belvane"),
                                QStringLiteral(".local/share/Belvane/Exports"), QStringLiteral(".cache"),
                                QStringLiteral(".cache/Belvane"), QStringLiteral(".cache/Belvane/Waveforms")}}),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

} // namespace
} // namespace belvane
