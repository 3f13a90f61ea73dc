/*
 * Checks what a previewer gets from the AudioPreviewing base when it overrides only play without
 * fades, pause, resume and stop. Playing with fades must arrive at the plain play, while seek and
 * currentTime must work without an override.
 */
#include "BelvaneCore/services/AudioPreviewing.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

#include <vector>

namespace belvane {
namespace {

using test::runTask;

const QString kSong = QStringLiteral("/music/song.mp3");

// Has only the requirements without a default.
class PlainPreviewer : public AudioPreviewing {
public:
    using AudioPreviewing::play;

    // Declaring this play hides the base's other overloads by name; the using-declaration above
    // keeps them callable on this class.
    QCoro::Task<> play(QString path, TimeSelection selection, bool loop) override
    {
        plays.push_back({ path, selection.start(), loop });
        co_return;
    }
    QCoro::Task<> pause() override { co_return; }
    QCoro::Task<> resume() override { co_return; }
    QCoro::Task<> stop() override { co_return; }

    struct Play {
        QString path;
        double start;
        bool loop;
    };
    std::vector<Play> plays;
};

TEST(AudioPreviewingDefaultTest, FadesAreIgnoredSeekDoesNothingAndTimeIsAbsent)
{
    PlainPreviewer previewer;
    AudioPreviewing& player = previewer;
    runTask(player.play(kSong, TimeSelection(2.0, 12.0, 60.0), true, 0.5, 0.5));
    ASSERT_EQ(previewer.plays.size(), 1U);
    EXPECT_EQ(previewer.plays[0].path, kSong);
    EXPECT_EQ(previewer.plays[0].start, 2.0);
    EXPECT_TRUE(previewer.plays[0].loop);

    EXPECT_NO_THROW(runTask(player.seek(5.0)));
    EXPECT_EQ(runTask(player.currentTime()), std::nullopt);
    // Still one entry, so seeking did not start playback again.
    EXPECT_EQ(previewer.plays.size(), 1U);
}

} // namespace
} // namespace belvane
