#include "BelvaneAudio/capture/ScreenCapturePickerService.h"

#include "BelvaneAudio/capture/CaptureError.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

namespace belvane::test {
namespace {

// Without a sound server there is nothing to choose: the picker cannot start,
// and the chooser is never asked.
TEST(ScreenCapturePickerService, NoSoundServerIsAScreenCaptureFailure)
{
    bool asked = false;
    ScreenCapturePickerService::Chooser chooser;
    chooser.present = [&](std::vector<SystemAudioTarget>, ScreenCapturePickerService::Answer) { asked = true; };
    ScreenCapturePickerService picker(chooser, "unix:/nonexistent/belvane/native");
    try {
        runTask(picker.chooseDisplay({}));
        FAIL() << "a choice was made";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Kind::screenCapture);
        EXPECT_TRUE(error.description().startsWith(
            QStringLiteral("Systemaudio konnte nicht aufgenommen werden: Der Soundserver ist nicht erreichbar (Fehlercode ")))
            << error.description().toStdString();
    }
    EXPECT_FALSE(asked);
}

} // namespace
} // namespace belvane::test
