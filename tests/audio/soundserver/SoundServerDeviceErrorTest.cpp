#include "BelvaneAudio/soundserver/SoundServerDeviceError.h"

#include "tests/support/RowNames.h"

#include <pulse/def.h>

#include <gtest/gtest.h>

#include <string>

namespace belvane {
namespace {

struct DeviceErrorRow {
    std::string name;
    int status;
    QString text;
};

using test::PrintTo;

class DeviceErrorText : public testing::TestWithParam<DeviceErrorRow> {};

// A server that turns the connection away is told in words the user can act
// on; any other failure keeps its code for a report.
TEST_P(DeviceErrorText, saysWhatHappened)
{
    EXPECT_EQ(SoundServerDeviceError(GetParam().status).description(), GetParam().text);
}

const QString refused = QStringLiteral("Der Soundserver hat die Verbindung abgelehnt. Starte den Soundserver oder "
                                       "melde dich als der Benutzer an, der ihn ausführt.");

INSTANTIATE_TEST_SUITE_P(
    Statuses, DeviceErrorText,
    testing::Values(DeviceErrorRow{"accessDenied", PA_ERR_ACCESS, refused},
                    DeviceErrorRow{"connectionRefused", PA_ERR_CONNECTIONREFUSED, refused},
                    DeviceErrorRow{"timeout", PA_ERR_TIMEOUT,
                                   QStringLiteral("PulseAudio-Geräte konnten nicht gelesen werden (Fehlercode 8).")}),
    [](const testing::TestParamInfo<DeviceErrorRow>& info) { return info.param.name; });

} // namespace
} // namespace belvane
