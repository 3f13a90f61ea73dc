/*
 * Keeps the input device list and the selection in step with the provider, and stores the
 * permission answers. Each refresh starts a task that reads the list once and then follows the
 * update stream; both routes end in applyInputDevices(), which repairs the selection. A refresh
 * also stores a new observation id, by which an older task finds itself superseded and stops
 * writing. The coroutines keep their own shared pointer to the service and check that the model is
 * still there after an await before they touch it.
 */
#include "BelvaneApp/viewmodel/DevicesModel.h"

#include "BelvaneApp/viewmodel/AttemptStep.h"
#include "BelvaneApp/viewmodel/EditorContext.h"
#include "BelvaneApp/viewmodel/ErrorText.h"
#include "BelvaneApp/viewmodel/GuardedStep.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <algorithm>

namespace belvane {

DevicesModel::DevicesModel(EditorContext& context, std::shared_ptr<AudioDeviceProviding> provider,
                           std::shared_ptr<PermissionProviding> permissions, QObject* parent)
    : ModelPart(parent)
    , m_context(context)
    , m_provider(std::move(provider))
    , m_permissions(std::move(permissions))
{
}

DevicesModel::~DevicesModel()
{
    if (m_deviceTask)
        m_deviceTask->cancel();
}

// The pointer leads into m_inputDevices, so it holds only until the next list is applied; copy the
// device to keep it across an await.
const AudioInputDevice* DevicesModel::device(std::uint32_t id) const
{
    const auto found = std::find_if(m_inputDevices.begin(), m_inputDevices.end(),
                                    [id](const AudioInputDevice& device) { return device.id == id; });
    return found == m_inputDevices.end() ? nullptr : &*found;
}

void DevicesModel::refreshInputDevices()
{
    if (m_deviceTask)
        m_deviceTask->cancel();
    const QUuid id = QUuid::createUuid();
    // Stored before the spawn, because the task compares its own id with this member and would
    // otherwise take itself for superseded if it ran at once.
    m_activeDeviceObservationID = id;
    assign(m_isLoadingInputDevices, true, &DevicesModel::isLoadingInputDevicesChanged);
    assign(m_inputDeviceErrorMessage, std::nullopt, &DevicesModel::inputDeviceErrorMessageChanged);
    // The lambda is not a coroutine itself: it hands its captures by value to a static one, whose
    // frame then owns them even after the closure is gone.
    m_deviceTask = spawn([self = QPointer<DevicesModel>(this), provider = m_provider, id](std::stop_token stop) {
        return observeInputDevices(self, provider, id, std::move(stop));
    });
}

QCoro::Task<> DevicesModel::observeInputDevices(QPointer<DevicesModel> self, std::shared_ptr<AudioDeviceProviding> provider,
                                                QUuid id, std::stop_token stop)
{
    const Currency alive(self);
    const Currency current = Currency(self, stop).whileStored(&DevicesModel::m_activeDeviceObservationID, id);
    // Asks only for the model, not for the id: a task superseded this early still reads the list,
    // and the check after the read drops the result.
    if (!alive())
        co_return;
    std::optional<InputDeviceList> devices;
    std::exception_ptr failure;
    try {
        QCoro::Task<InputDeviceList> reading = provider->currentInputDevices();
        devices = co_await std::move(reading);
    } catch (...) {
        // Kept instead of handled here, so that one check below covers success and failure alike
        // before any member is written.
        failure = std::current_exception();
    }
    if (!current() || isCancellation(failure))
        co_return;
    // A failed read leaves the previous list and selection in place and does not end the task,
    // which goes on to the update stream.
    if (failure) {
        self->assign(self->m_isLoadingInputDevices, false, &DevicesModel::isLoadingInputDevicesChanged);
        // Said once, where the user can retry: the welcome screen's device
        // row. An alert at start would say the same before the window is seen.
        self->assign(self->m_inputDeviceErrorMessage, errorDescription(failure), &DevicesModel::inputDeviceErrorMessageChanged);
    } else {
        self->applyInputDevices(std::move(*devices));
        self->assign(self->m_isLoadingInputDevices, false, &DevicesModel::isLoadingInputDevicesChanged);
    }

    // Leaving this frame drops the stream, and with it the provider's subscriber.
    QCoro::Task<AsyncStream<InputDeviceList>> subscribing = provider->deviceUpdates();
    AsyncStream<InputDeviceList> updates = co_await std::move(subscribing);
    // This condition is also the check for the await above: the model may have gone, or a newer
    // refresh begun, while the subscription was made.
    while (current()) {
        std::optional<InputDeviceList> list;
        BELVANE_STEP(current, into(list, updates.next(stop)));
        // An empty optional is the end of the stream; the last list and selection stay as they
        // are.
        if (!list)
            co_return;
        // A list from the stream also clears the error of a failed first read, so the model
        // recovers without another refresh.
        self->assign(self->m_inputDeviceErrorMessage, std::nullopt, &DevicesModel::inputDeviceErrorMessageChanged);
        self->assign(self->m_isLoadingInputDevices, false, &DevicesModel::isLoadingInputDevicesChanged);
        self->applyInputDevices(std::move(*list));
    }
}

void DevicesModel::applyInputDevices(InputDeviceList devices)
{
    const std::optional<std::uint32_t> previous = m_selectedInputDeviceID;
    assign(m_inputDevices, std::move(devices), &DevicesModel::inputDevicesChanged);
    // Must follow the store above, since device() searches the new list. With 7 chosen and a new
    // list of 3 and 9, device(7) finds nothing and the preferred device takes over; were 7 still
    // listed, it would stay chosen whatever is preferred now. Without a preferred device the
    // selection becomes empty.
    if (!previous || !device(*previous)) {
        const std::optional<AudioInputDevice> preferred = AudioInputDevice::preferred(m_inputDevices);
        assign(m_selectedInputDeviceID, preferred ? std::optional<std::uint32_t>(preferred->id) : std::nullopt,
               &DevicesModel::selectedInputDeviceIDChanged);
    }
    // Raised for a list equal to the last one too, and before the signal, so a slot of
    // listApplied() already reads the new count.
    ++m_inputDeviceListRevision;
    emit listApplied();
}

void DevicesModel::selectInputDevice(std::uint32_t id)
{
    if (device(id))
        assign(m_selectedInputDeviceID, std::optional<std::uint32_t>(id), &DevicesModel::selectedInputDeviceIDChanged);
}

void DevicesModel::setPermissionState(PermissionKind kind, PermissionState state)
{
    PermissionStates states = m_permissionStates;
    states.insert_or_assign(kind, state);
    assign(m_permissionStates, std::move(states), &DevicesModel::permissionStatesChanged);
}

QCoro::Task<> DevicesModel::refreshPermissionStates()
{
    // A member coroutine can outlive its object while suspended, hence the currency check and the
    // local copy of the permissions pointer.
    const Currency current(this);
    const std::shared_ptr<PermissionProviding> permissions = m_permissions;
    for (const PermissionKind kind : allCases<PermissionKind>()) {
        PermissionState state = PermissionState::notDetermined;
        BELVANE_STEP(current, into(state, permissions->status(kind)));
        // Copied after the await, not before the loop, so that a state setPermissionState() stored
        // for another kind in the meantime is not overwritten with an old one.
        PermissionStates states = m_permissionStates;
        states.insert_or_assign(kind, state);
        // Every store is announced, changed or not.
        assignAlways(m_permissionStates, std::move(states), &DevicesModel::permissionStatesChanged);
    }
}

void DevicesModel::openPermissionSettings(PermissionKind kind)
{
    spawn([self = QPointer<DevicesModel>(this), permissions = m_permissions, kind](std::stop_token) {
        return runOpenSettings(self, permissions, kind);
    });
}

QCoro::Task<> DevicesModel::runOpenSettings(QPointer<DevicesModel> self, std::shared_ptr<PermissionProviding> permissions,
                                            PermissionKind kind)
{
    const Currency current(self);
    std::exception_ptr failure;
    QCoro::Task<> opening = attempt(permissions->openSystemSettings(kind), failure);
    co_await std::move(opening);
    // A button that does nothing would leave the user guessing.
    if (failure && current())
        self->m_context.presentError(failure, QStringLiteral("Toneinstellungen nicht verfügbar"));
}

} // namespace belvane
