// The input-device list, the chosen device and the permission states, and the
// start-up work of the view model.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/AttemptStep.h"
#include "BelvaneApp/viewmodel/ErrorText.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <algorithm>

namespace belvane {

namespace {

// Keeps the list of audio inputs, the chosen input and the permission states current, from
// coroutines that hold the view model only through a QPointer. refreshInputDevices starts an
// observation under a fresh id; observeInputDevices reads the list once, then follows the
// provider's stream, and hands what it gets to applyInputDevices, which repairs the selection and
// reacts when the device being recorded has gone. Code that resumes from a wait asks a Currency
// before it touches members, because the view model may be gone or a newer observation may own the
// state.
const AudioInputDevice* findDevice(const InputDeviceList& devices, std::uint32_t id)
{
    const auto found = std::find_if(devices.begin(), devices.end(), [id](const AudioInputDevice& device) { return device.id == id; });
    return found == devices.end() ? nullptr : &*found;
}

} // namespace

void EditorViewModel::requestInputDeviceRecording()
{
    // The stored id is looked up again at the moment of the request, so an id that has left the
    // list counts the same as no choice at all.
    const AudioInputDevice* device = m_selectedInputDeviceID ? findDevice(m_inputDevices, *m_selectedInputDeviceID) : nullptr;
    if (!device) {
        setAlert(EditorAlert::make(QStringLiteral("Kein Audioeingang"),
                                   QStringLiteral("Schließe ein Mikrofon oder Audioeingabegerät an und wähle es aus.")));
        return;
    }
    requestRecording(AudioSource::inputDevice(*device));
}

void EditorViewModel::startBackgroundTasks()
{
    refreshInputDevices();
    // Kept only so that a run that ends right after start-up can let them
    // finish; nothing cancels them.
    m_startupTasks.push_back(spawn([self = QPointer<EditorViewModel>(this)](std::stop_token) {
        return runStep(self, &EditorViewModel::refreshPermissionStates);
    }));
    m_startupTasks.push_back(spawn([self = QPointer<EditorViewModel>(this)](std::stop_token stop) {
        return runStep(self, &EditorViewModel::loadPendingRecovery, std::move(stop));
    }));
}

QCoro::Task<> EditorViewModel::joinBackgroundTasks()
{
    const Currency current(this);
    // The copy lives in the coroutine frame, so the loop can suspend in a join without depending
    // on the member vector staying unchanged.
    const std::vector<std::shared_ptr<SpawnedTask>> tasks = m_startupTasks;
    for (const std::shared_ptr<SpawnedTask>& task : tasks) {
        QCoro::Task<> joining = task->join();
        co_await std::move(joining);
        if (!current())
            co_return;
    }
    // The device list keeps listening; only its first answer is waited for, and not for ever.
    const std::shared_ptr<Scheduler> scheduler = m_environment.scheduler;
    // The five seconds start only once the start-up tasks are joined. With a pause of 20 ms that
    // allows at most about 250 rounds.
    const Scheduler::Clock::time_point deadline = scheduler->now() + std::chrono::seconds(5);
    while (m_isLoadingInputDevices && scheduler->now() < deadline) {
        QCoro::Task<> pausing = scheduler->sleep(std::chrono::milliseconds(20));
        co_await std::move(pausing);
        if (!current())
            co_return;
    }
}

void EditorViewModel::refreshInputDevices()
{
    if (m_deviceTask)
        m_deviceTask->cancel();
    const QUuid id = QUuid::createUuid();
    // Stored before the spawn so that the new observation finds its own id. An older one compares
    // against the same member and leaves, even if it notices its cancellation late.
    m_activeDeviceObservationID = id;
    assign(m_isLoadingInputDevices, true, &EditorViewModel::isLoadingInputDevicesChanged);
    assign(m_inputDeviceErrorMessage, std::nullopt, &EditorViewModel::inputDeviceErrorMessageChanged);
    m_deviceTask = spawn([self = QPointer<EditorViewModel>(this), provider = m_deviceProvider, id](std::stop_token stop) {
        return observeInputDevices(self, provider, id, std::move(stop));
    });
}

QCoro::Task<> EditorViewModel::observeInputDevices(QPointer<EditorViewModel> self, std::shared_ptr<AudioDeviceProviding> provider,
                                                   QUuid id, std::stop_token stop)
{
    const Currency alive(self);
    // Stricter than the check above it: this one also fails after a stop or once another id is
    // stored.
    const Currency current = Currency(self, stop).whileStored(&EditorViewModel::m_activeDeviceObservationID, id);
    if (!alive())
        co_return;
    std::optional<InputDeviceList> devices;
    std::exception_ptr failure;
    try {
        QCoro::Task<InputDeviceList> reading = provider->currentInputDevices();
        devices = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current() || isCancellation(failure))
        co_return;
    // A failed first read does not end the observation. The code goes on to subscribe, and the
    // first list from the stream clears the message again.
    if (failure) {
        self->assign(self->m_isLoadingInputDevices, false, &EditorViewModel::isLoadingInputDevicesChanged);
        // Said once, where the user can retry: the welcome screen's device
        // row. An alert at start would say the same before the window is seen.
        self->assign(self->m_inputDeviceErrorMessage, errorDescription(failure), &EditorViewModel::inputDeviceErrorMessageChanged);
    } else {
        // Applied before the loading flag falls, so whoever reacts to the flag finds the new list
        // and selection in place.
        self->applyInputDevices(std::move(*devices));
        self->assign(self->m_isLoadingInputDevices, false, &EditorViewModel::isLoadingInputDevicesChanged);
    }

    // Leaving this frame drops the stream, and with it the provider's subscriber.
    QCoro::Task<AsyncStream<InputDeviceList>> subscribing = provider->deviceUpdates();
    AsyncStream<InputDeviceList> updates = co_await std::move(subscribing);
    while (true) {
        if (!current())
            co_return;
        std::optional<InputDeviceList> list = co_await updates.next(stop);
        // An empty result means the stream has ended. The observation then ends too, and the last
        // list stays until refreshInputDevices runs again.
        if (!current() || !list)
            co_return;
        self->assign(self->m_inputDeviceErrorMessage, std::nullopt, &EditorViewModel::inputDeviceErrorMessageChanged);
        self->assign(self->m_isLoadingInputDevices, false, &EditorViewModel::isLoadingInputDevicesChanged);
        self->applyInputDevices(std::move(*list));
    }
}

void EditorViewModel::applyInputDevices(InputDeviceList devices)
{
    const std::optional<std::uint32_t> previous = m_selectedInputDeviceID;
    assign(m_inputDevices, std::move(devices), &EditorViewModel::inputDevicesChanged);
    // A choice that is still listed survives: with 7 chosen, a list of 3 and 7 keeps 7, while a
    // list with only 3 asks preferred for a replacement. If that yields nothing, the selection
    // becomes empty.
    if (!previous || !findDevice(m_inputDevices, *previous)) {
        const std::optional<AudioInputDevice> preferred = AudioInputDevice::preferred(m_inputDevices);
        assign(m_selectedInputDeviceID, preferred ? std::optional<std::uint32_t>(preferred->id) : std::nullopt,
               &EditorViewModel::selectedInputDeviceIDChanged);
    }
    ++m_inputDeviceListRevision;
    checkEndedRecordingDevice();
    if (!m_activeCapture)
        return;
    // A local copy, because the pointer taken from it below points into this object.
    const AudioSource source = m_activeCapture->source();
    const auto* recorded = std::get_if<AudioSource::InputDevice>(&source.value);
    if (!recorded)
        return;
    const AudioInputDevice* listed = findDevice(m_inputDevices, recorded->device.id);
    // A device can be listed and still be dead, so both a missing entry and one with isAlive false
    // count as disconnected.
    if (listed && listed->isAlive)
        return;
    // One task per such list; the first one that finds the recording running ends it.
    spawn([self = QPointer<EditorViewModel>(this)](std::stop_token) {
        return runStep(self, &EditorViewModel::handleInputDeviceDisconnected);
    });
}

void EditorViewModel::selectInputDevice(std::uint32_t id)
{
    // An id that is not in the current list is ignored and the selection stays as it was.
    if (findDevice(m_inputDevices, id))
        assign(m_selectedInputDeviceID, std::optional<std::uint32_t>(id), &EditorViewModel::selectedInputDeviceIDChanged);
}

QCoro::Task<> EditorViewModel::refreshPermissionStates()
{
    const Currency current(this);
    const std::shared_ptr<PermissionProviding> permissions = m_permissions;
    for (const PermissionKind kind : allCases<PermissionKind>()) {
        QCoro::Task<PermissionState> reading = permissions->status(kind);
        const PermissionState state = co_await std::move(reading);
        if (!current())
            co_return;
        // Copied after the wait and afresh in each round, so states stored by others during the
        // wait are not overwritten with old ones.
        PermissionStates states = m_permissionStates;
        states.insert_or_assign(kind, state);
        // Every store is announced, changed or not.
        assignAlways(m_permissionStates, std::move(states), &EditorViewModel::permissionStatesChanged);
    }
}

void EditorViewModel::openPermissionSettings(PermissionKind kind)
{
    // The task shares ownership of the permission service, so opening the settings can finish even
    // if the view model is destroyed first.
    spawn([self = QPointer<EditorViewModel>(this), permissions = m_permissions, kind](std::stop_token) {
        return runOpenSettings(self, permissions, kind);
    });
}

QCoro::Task<> EditorViewModel::runOpenSettings(QPointer<EditorViewModel> self,
                                               std::shared_ptr<PermissionProviding> permissions, PermissionKind kind)
{
    const Currency current(self);
    std::exception_ptr failure;
    QCoro::Task<> opening = attempt(permissions->openSystemSettings(kind), failure);
    co_await std::move(opening);
    // A button that does nothing would leave the user guessing.
    if (failure && current())
        self->presentError(failure, QStringLiteral("Toneinstellungen nicht verfügbar"));
}

} // namespace belvane
