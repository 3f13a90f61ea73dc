// The program's end of session in a real X session: a file is opened, the
// selection nudged, and SIGTERM arrives 0.3 s later, before the snapshot's
// own delay is over. The snapshot is on disk with the nudged selection, and
// the next start offers it; a SIGTERM then ends the program although that
// prompt is still open. The program runs in its standard folders, inside
// the test's own XDG homes: "--ui-testing" gives every process a folder of
// its own, so a next start there would find nothing.
#include "BelvaneCore/domain/ProjectSnapshot.h"
#include "BelvaneCore/json/Json.h"
#include "tests/support/WindowSession.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace belvane {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSession = R"SH(
start_program
sleep 1.5
xdotool windowactivate --sync "$window"
open_file
click_waveform
sleep 1.5
echo "BEFORE=$(test -e "$home/data/Belvane/Recovery/current-project.json" && echo present || echo absent)"
xdotool key Right
sleep 0.3
kill -TERM $app
wait $app
echo "EXIT=$?"
start_program
sleep 2.5
import -window root "$shots/session-end-next-start.png"
echo "WINDOWS=$(xdotool search --onlyvisible --pid $app | wc -l)"
kill -TERM $app
await_end 60
wait $app
echo "SECONDEXIT=$?"
)SH";

TEST(SessionEndTest, ASigtermRightAfterAnEditKeepsItForTheNextStart)
{
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    const test::FileSession session =
        test::runWindowSessionOnAFile(kSession, QStringLiteral(BELVANE_PROGRAM), QStringLiteral("session-end"));
    ASSERT_TRUE(session.result.finished) << session.output.toStdString();
    const QString& output = session.output;
    SCOPED_TRACE(output.toStdString());
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("BEFORE")), QStringLiteral("absent")) << "an open alone changes nothing";
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("EXIT")), QStringLiteral("0"));

    QFile snapshotFile(session.home + QStringLiteral("/data/Belvane/Recovery/current-project.json"));
    ASSERT_TRUE(snapshotFile.open(QIODevice::ReadOnly)) << "the edit's snapshot was written before the program ended";
    const auto snapshot = json::decode<ProjectSnapshot>(snapshotFile.readAll());
    EXPECT_EQ(snapshot.displayName, QFileInfo(session.file).completeBaseName());
    EXPECT_GT(snapshot.selection.start(), 0.0) << "the nudged selection";
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("WINDOWS")), QStringLiteral("2")) << "the window and its recovery prompt";
    // The prompt must be answered, yet the session's end does not wait for it.
    EXPECT_FALSE(output.contains(QStringLiteral("STILLRUNNING")));
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("SECONDEXIT")), QStringLiteral("0"));
}

} // namespace
} // namespace belvane
