// The permission summary: the warning only while the microphone is denied, its
// button asking for the settings once, and the note on system audio always.
#include "BelvaneApp/panels/PermissionSummaryView.h"

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "tests/app/support/WindowViewFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace belvane::test {
namespace {

// An empty optional means the test reports nothing for that permission, which is a different case
// from reporting notDetermined. The expected visibility of the microphone warning is in warns.
struct MicrophoneCase {
    const char* name;
    std::optional<PermissionState> microphone;
    std::optional<PermissionState> systemAudio;
    bool warns;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of MicrophoneCase. Failures then print the row's name instead of its bytes.
void PrintTo(const MicrophoneCase& row, std::ostream* out)
{
    *out << row.name;
}

class PermissionSummaryViewTest : public WindowViewFixture, public testing::WithParamInterface<MicrophoneCase> {};

TEST_P(PermissionSummaryViewTest, WarnsOnlyWhileTheMicrophoneIsDenied)
{
    const MicrophoneCase& row = GetParam();
    // Both states are set before the summary is built, so these rows check what it shows from the
    // start. A change while it is open is checked by the test for the button.
    if (row.microphone)
        vm().devices().setPermissionState(PermissionKind::microphone, *row.microphone);
    if (row.systemAudio)
        vm().devices().setPermissionState(PermissionKind::systemAudio, *row.systemAudio);
    PermissionSummaryView summary(&vm());
    summary.show();
    QWidget* warning = summary.findChild<QWidget*>(QStringLiteral("permission.microphone-row"));
    // The row has to exist in every case, also where it is hidden. Only its visibility tells the
    // cases apart.
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->isVisible(), row.warns);
    // One visible label with the note's text is enough. A label counts as visible only when its
    // parents are shown too, hence the show() above.
    bool noteShown = false;
    for (QLabel* label : summary.findChildren<QLabel*>())
        noteShown = noteShown || (label->isVisible() && label->text() == PermissionSummaryView::systemAudioNote());
    EXPECT_TRUE(noteShown);
    EXPECT_EQ(PermissionSummaryView::systemAudioNote(), QStringLiteral("Systemaudio wird nur nach deiner Auswahl der Audioausgabe aufgenommen."));
}

// GoogleTest allows only letters, digits and underscores in these names, and each must be unique.
// The last row denies system audio alone, which must not raise the microphone warning.
INSTANTIATE_TEST_SUITE_P(
    States, PermissionSummaryViewTest,
    testing::Values(MicrophoneCase{"absent", std::nullopt, std::nullopt, false},
                    MicrophoneCase{"notDetermined", PermissionState::notDetermined, std::nullopt, false},
                    MicrophoneCase{"granted", PermissionState::granted, PermissionState::pickerMediated, false},
                    MicrophoneCase{"denied", PermissionState::denied, PermissionState::pickerMediated, true},
                    MicrophoneCase{"restricted", PermissionState::restricted, std::nullopt, false},
                    MicrophoneCase{"pickerMediated", PermissionState::pickerMediated, std::nullopt, false},
                    MicrophoneCase{"systemAudioDenied", PermissionState::granted, PermissionState::denied, false}),
    [](const testing::TestParamInfo<MicrophoneCase>& info) { return std::string(info.param.name); });

using PermissionSummaryActionTest = WindowViewFixture;

TEST_F(PermissionSummaryActionTest, TheButtonAsksForTheMicrophoneSettingsOnceAndTheRowFollowsTheState)
{
    vm().devices().setPermissionState(PermissionKind::microphone, PermissionState::denied);
    PermissionSummaryView summary(&vm());
    summary.show();
    // The search has no object name and takes the first push button it finds, so a further one in
    // the view could be picked instead.
    QPushButton* open = summary.findChild<QPushButton*>();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("Systemeinstellungen öffnen"));
    for (QLabel* label : summary.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    for (DecorativeSymbol* symbol : summary.findChildren<DecorativeSymbol*>())
        EXPECT_TRUE(hiddenFromAccessibility(symbol)) << symbol->symbol().toStdString();
    saveScreenshot(&summary, QStringLiteral("permission-summary-denied"));

    QTest::mouseClick(open, Qt::LeftButton);
    settle();
    // Comparing the whole list checks the count and the kind together: a second call, or one for
    // system audio, would fail.
    EXPECT_EQ(permissions->settingsCalls(), std::vector<PermissionKind>{PermissionKind::microphone});
    EXPECT_FALSE(vm().alert());

    // No sound settings on this desktop: the button says so instead of doing nothing.
    permissions->setSettingsFailure(QStringLiteral("Kein Programm für die Toneinstellungen."));
    QTest::mouseClick(open, Qt::LeftButton);
    settle();
    // No alert was set after the first click, so this one comes from the second. The assertion
    // also guards the access to the title below.
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Toneinstellungen nicht verfügbar"));

    // The same summary stays open here, so the row has to follow the model without being rebuilt.
    vm().devices().setPermissionState(PermissionKind::microphone, PermissionState::granted);
    EXPECT_FALSE(summary.findChild<QWidget*>(QStringLiteral("permission.microphone-row"))->isVisible());
}

} // namespace
} // namespace belvane::test
