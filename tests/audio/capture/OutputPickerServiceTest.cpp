#include "BelvaneAudio/capture/OutputPickerService.h"

#include "BelvaneAudio/capture/CaptureError.h"
#include "tests/support/RunTask.h"

#include <pulse/def.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace belvane::test {
namespace {

const QString refusedConnection = QStringLiteral(
    "Systemaudio konnte nicht aufgenommen werden: Der Soundserver hat die Verbindung abgelehnt. Starte den "
    "Soundserver oder melde dich als der Benutzer an, der ihn ausführt.");

// Without a sound server there is nothing to choose: the picker cannot start,
// and the chooser is never asked.
TEST(OutputPickerService, NoSoundServerIsASystemAudioFailure)
{
    bool asked = false;
    OutputPickerService::Chooser chooser;
    chooser.present = [&](std::vector<SystemAudioTarget>, OutputPickerService::Answer) { asked = true; };
    OutputPickerService picker(chooser, "unix:/nonexistent/belvane/native");
    try {
        runTask(picker.chooseOutput({}));
        FAIL() << "a choice was made";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Kind::systemAudio);
        EXPECT_EQ(error.description(), refusedConnection);
    }
    EXPECT_FALSE(asked);
}

// A server that turns the connection away is told in words the user can act
// on; any other failure keeps its code for a report.
TEST(OutputPickerService, AServerFailureSaysWhatHappened)
{
    struct Row {
        const char* name;
        std::int32_t code;
        QString description;
    };
    const std::vector<Row> rows{
        {"connectionRefused", PA_ERR_CONNECTIONREFUSED, refusedConnection},
        {"accessDenied", PA_ERR_ACCESS, refusedConnection},
        {"timeout", PA_ERR_TIMEOUT,
         QStringLiteral("Systemaudio konnte nicht aufgenommen werden: Der Soundserver ist nicht erreichbar (Fehlercode "
                        "8).")},
        {"terminated", PA_ERR_CONNECTIONTERMINATED,
         QStringLiteral("Systemaudio konnte nicht aufgenommen werden: Der Soundserver ist nicht erreichbar (Fehlercode "
                        "11).")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CaptureError error = OutputPickerService::serverFailure(row.code);
        EXPECT_EQ(error.kind(), CaptureError::Kind::systemAudio);
        EXPECT_EQ(error.description(), row.description);
    }
}

} // namespace
} // namespace belvane::test
