// The input-device list and the chosen device, the permission states and the
// start-up work, against a held device provider.
#include "BelvaneAudio/soundserver/SoundServerDeviceError.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/support/RowNames.h"

#include <pulse/def.h>

#include <ostream>
#include <stdexcept>

namespace belvane::test {
namespace {

using test::PrintTo;

// An error with a fixed text, which the tests expect to find unchanged as the message of the
// device row.
struct ServerGone : std::runtime_error {
    ServerGone()
        : std::runtime_error("Der Tonserver ist nicht erreichbar.")
    {
    }
};

// Name and flags follow from the arguments, so device(5, true) made twice gives equal values.
// Tests rely on that when they compare the model's list with one built on the spot.
AudioInputDevice device(std::uint32_t id, bool isDefault = false, bool isAlive = true)
{
    AudioInputDevice made = FakeAudioDeviceProvider::device(id, QStringLiteral("Gerät %1").arg(id), isDefault);
    made.isAlive = isAlive;
    return made;
}

using EditorViewModelDevicesTest = EditorViewModelFixture;

// Which device stays chosen when a new list arrives.
struct SelectionCase {
    // Used as part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    // Empty means that no device was chosen before the new list, and an empty expected value means
    // that none is chosen after it.
    std::optional<std::uint32_t> previous;
    InputDeviceList list;
    std::optional<std::uint32_t> expected;
};

class DeviceSelectionTest : public EditorViewModelFixture, public testing::WithParamInterface<SelectionCase> {};

TEST_P(DeviceSelectionTest, KeepsAListedChoiceOrTakesThePreferredDevice)
{
    const SelectionCase& row = GetParam();
    if (row.previous) {
        // The earlier choice is made by applying a list with that device alone. It is not a
        // default device, yet it is taken as the only one there. The assertion stops the case if
        // this starting point was not reached.
        vm().devices().applyInputDevices({device(*row.previous)});
        ASSERT_EQ(vm().devices().selectedInputDeviceID(), row.previous);
    }
    vm().devices().applyInputDevices(row.list);
    EXPECT_EQ(vm().devices().inputDevices(), row.list);
    EXPECT_EQ(vm().devices().selectedInputDeviceID(), row.expected);
}

// With 9 chosen before, a list holding 9 keeps it, even if 9 is not alive and 5 is the default. If
// 9 is gone, the choice moves to 5, and if 5 is not alive either, it becomes empty. An old choice
// thus only has to be listed, while a new one has to be alive.
INSTANTIATE_TEST_SUITE_P(
    Lists, DeviceSelectionTest,
    testing::Values(SelectionCase{"EmptyFirstList", std::nullopt, {}, std::nullopt},
                    SelectionCase{"FirstListTakesTheDefault", std::nullopt, {device(2), device(5, true)}, 5},
                    SelectionCase{"GoneChoiceMovesToThePreferred", 9, {device(2), device(5, true)}, 5},
                    SelectionCase{"ListedChoiceStaysEvenWhenNotAlive", 9, {device(5, true), device(9, false, false)}, 9},
                    SelectionCase{"NothingAliveClearsTheChoice", 9, {device(5, true, false)}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorViewModelDevicesTest, ChoosingAnUnlistedDeviceChangesNothing)
{
    vm().devices().applyInputDevices({device(2), device(5)});
    vm().devices().selectInputDevice(5);
    EXPECT_EQ(vm().devices().selectedInputDeviceID(), 5U);
    // Device 8 is not in the applied list, so the request is ignored and 5 stays chosen instead of
    // the choice being cleared.
    vm().devices().selectInputDevice(8);
    EXPECT_EQ(vm().devices().selectedInputDeviceID(), 5U);
}

TEST_F(EditorViewModelDevicesTest, ObservationLoadsTheListAndFollowsChanges)
{
    deviceProvider->setDevices({device(2), device(5, true)});
    // Holding the gate keeps the first read waiting, so the loading state can be observed across a
    // settle(). It has to be held before the refresh starts the read.
    deviceProvider->currentGate().hold();
    vm().devices().refreshInputDevices();
    EXPECT_TRUE(vm().devices().isLoadingInputDevices());
    settle();
    EXPECT_TRUE(vm().devices().isLoadingInputDevices()) << "until the first list arrives";

    deviceProvider->currentGate().release();
    settle();
    EXPECT_FALSE(vm().devices().isLoadingInputDevices());
    EXPECT_EQ(vm().devices().inputDevices().size(), 2U);
    EXPECT_EQ(vm().devices().selectedInputDeviceID(), 5U);
    EXPECT_EQ(deviceProvider->liveSubscribers(), 1);

    // The new list reaches the model through its subscription, with no further refresh. It lacks
    // device 5, the current choice, so the default device 7 takes over.
    deviceProvider->publish({device(2), device(7, true)});
    settle();
    EXPECT_EQ(vm().devices().inputDevices(), (InputDeviceList{device(2), device(7, true)}));
    EXPECT_EQ(vm().devices().selectedInputDeviceID(), 7U);
}

TEST_F(EditorViewModelDevicesTest, FailedReadIsShownAndTheNextListClearsIt)
{
    // Queued before the refresh, so that the first read of the current list fails with it.
    deviceProvider->currentResults().pushError(ServerGone());
    vm().devices().refreshInputDevices();
    settle();
    EXPECT_FALSE(vm().devices().isLoadingInputDevices());
    EXPECT_EQ(vm().devices().inputDeviceErrorMessage(), QStringLiteral("Der Tonserver ist nicht erreichbar."));
    EXPECT_FALSE(vm().alert()) << "the welcome screen's row says it, once";
    EXPECT_TRUE(vm().devices().inputDevices().empty());
    EXPECT_EQ(deviceProvider->liveSubscribers(), 1) << "changes are observed all the same";

    // No retry is involved: the subscription outlived the failed read, and the list it delivers
    // both fills the model and clears the message.
    deviceProvider->publish({device(3)});
    settle();
    EXPECT_FALSE(vm().devices().inputDeviceErrorMessage());
    EXPECT_EQ(vm().devices().inputDevices(), (InputDeviceList{device(3)}));
}

// A server that refuses the connection, as libpulse reports it: said once in
// plain words, in the row, with no alert, also after a retry.
TEST_F(EditorViewModelDevicesTest, ARefusedConnectionIsSaidOncePlainly)
{
    const QString plain = QStringLiteral("Der Soundserver hat die Verbindung abgelehnt. Starte den Soundserver oder "
                                         "melde dich als der Benutzer an, der ihn ausführt.");
    // The second round starts with the message already showing, and must lead to the same text and
    // still no alert. Each round queues its own error for its own read.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // PA_ERR_ACCESS is libpulse's code for denied access. The expected text is the plain
        // German sentence above, not the library's wording.
        deviceProvider->currentResults().pushError(SoundServerDeviceError(PA_ERR_ACCESS));
        vm().devices().refreshInputDevices();
        settle();
        EXPECT_EQ(vm().devices().inputDeviceErrorMessage(), plain);
        EXPECT_FALSE(vm().alert());
    }
}

// A second refresh while the first read still waits: the first answer is dropped.
class DeviceRefreshTest : public EditorViewModelFixture, public testing::WithParamInterface<bool> {};

TEST_P(DeviceRefreshTest, TheSupersededReadChangesNothing)
{
    const bool firstFails = GetParam();
    // The answers are queued in reading order: the first read gets the error or device 1, the
    // second gets device 2. Device 1 or an error message at the end would mean that the old answer
    // was applied.
    if (firstFails)
        deviceProvider->currentResults().pushError(ServerGone());
    else
        deviceProvider->currentResults().push({device(1)});
    deviceProvider->currentResults().push({device(2)});
    // Both refreshes have to happen while the gate is held. The settle() after the first one lets
    // that read begin waiting, so that it is really under way when the second replaces it.
    deviceProvider->currentGate().hold();
    vm().devices().refreshInputDevices();
    settle();
    // Counts from after the first refresh to the end. One change is the second read's list; a
    // second one would come from the superseded read.
    SignalCount lists(&vm().devices(), &DevicesModel::inputDevicesChanged);
    vm().devices().refreshInputDevices();
    settle();
    deviceProvider->currentGate().release();
    settle();

    EXPECT_EQ(vm().devices().inputDevices(), (InputDeviceList{device(2)}));
    EXPECT_EQ(lists.value(), 1);
    EXPECT_FALSE(vm().alert());
    EXPECT_FALSE(vm().devices().inputDeviceErrorMessage());
    EXPECT_EQ(deviceProvider->liveSubscribers(), 1) << "only the current observation subscribes";
}

// Bool() supplies false and then true, which the names turn into Succeeds and Fails for the first
// answer.
INSTANTIATE_TEST_SUITE_P(FirstAnswers, DeviceRefreshTest, testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("Fails") : std::string("Succeeds"); });

TEST_F(EditorViewModelDevicesTest, RefreshingEndsTheOldSubscription)
{
    vm().devices().refreshInputDevices();
    settle();
    ASSERT_EQ(deviceProvider->liveSubscribers(), 1);
    vm().devices().refreshInputDevices();
    settle();
    // One figure counts subscriptions over the whole test and the other those still open. Two made
    // and one open shows that the refresh ended the old one instead of adding to it.
    EXPECT_EQ(deviceProvider->subscriptions(), 2);
    EXPECT_EQ(deviceProvider->liveSubscribers(), 1);
}

TEST_F(EditorViewModelDevicesTest, PermissionStatesAreReadInOrderAndEveryStoreIsAnnounced)
{
    permissions->setState(PermissionKind::microphone, PermissionState::granted);
    permissions->setState(PermissionKind::systemAudio, PermissionState::pickerMediated);
    // Each of the two kinds is stored and announced on its own, which makes two signals per
    // refresh: 2 after the first and 4 after the second, although the second reads the same
    // values.
    SignalCount stores(&vm().devices(), &DevicesModel::permissionStatesChanged);
    run(vm().devices().refreshPermissionStates());
    EXPECT_EQ(permissions->statusCalls(), (std::vector<PermissionKind>{PermissionKind::microphone, PermissionKind::systemAudio}));
    EXPECT_EQ(vm().devices().permissionStates(), (PermissionStates{{PermissionKind::microphone, PermissionState::granted},
                                                         {PermissionKind::systemAudio, PermissionState::pickerMediated}}));
    EXPECT_EQ(stores.value(), 2);
    run(vm().devices().refreshPermissionStates());
    EXPECT_EQ(stores.value(), 4) << "announced even when unchanged";
}

TEST_F(EditorViewModelDevicesTest, StartUpObservesDevicesReadsPermissionsAndLoadsTheRecovery)
{
    deviceProvider->setDevices({device(4, true)});
    // Only the loading mark is set within the call. The device list, the permission states and the
    // recovery arrive once the event loop has run, so the checks on them follow settle().
    vm().startBackgroundTasks();
    EXPECT_TRUE(vm().devices().isLoadingInputDevices()) << "marked at once";
    EXPECT_EQ(recovery->loadCalls(), 0) << "the tasks start on the next turn";
    settle();
    EXPECT_EQ(vm().devices().selectedInputDeviceID(), 4U);
    EXPECT_EQ(vm().devices().permissionStates().size(), 2U);
    EXPECT_EQ(recovery->loadCalls(), 1);
    EXPECT_EQ(deviceProvider->liveSubscribers(), 1);
}

TEST_F(EditorViewModelDevicesTest, OpeningTheSettingsAsksTheServiceAndSaysWhyWhenNothingStarts)
{
    vm().devices().openPermissionSettings(PermissionKind::microphone);
    settle();
    EXPECT_EQ(permissions->settingsCalls(), (std::vector<PermissionKind>{PermissionKind::microphone}));
    EXPECT_FALSE(vm().alert());

    // Set after the first request has succeeded, so only the second one fails. The service is
    // still asked, giving two calls in all, and its reason becomes the text of the alert.
    permissions->setSettingsFailure(QStringLiteral("Kein Programm für die Toneinstellungen."));
    vm().devices().openPermissionSettings(PermissionKind::systemAudio);
    settle();
    EXPECT_EQ(permissions->settingsCalls().size(), 2U);
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Toneinstellungen nicht verfügbar"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Kein Programm für die Toneinstellungen."));
}

} // namespace
} // namespace belvane::test
