#pragma once

#include "BelvaneApp/viewmodel/ModelPart.h"
#include "BelvaneApp/viewmodel/TaskCurrency.h"
#include "BelvaneCore/concurrency/Spawn.h"
#include "BelvaneCore/domain/AudioInputDevice.h"
#include "BelvaneCore/domain/PermissionKind.h"
#include "BelvaneCore/domain/PermissionState.h"
#include "BelvaneCore/services/AudioDeviceProviding.h"
#include "BelvaneCore/services/PermissionProviding.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace belvane {

class EditorContext;
struct EditorViewModelTestAccess;

using PermissionStates = std::map<PermissionKind, PermissionState>;
using InputDeviceList = std::vector<AudioInputDevice>;

// The input devices the sound server lists, kept up to date while the editor
// lives, the device chosen for a recording, and what the desktop answers for
// the microphone and system audio permissions.
class DevicesModel final : public ModelPart {
    Q_OBJECT

public:
    DevicesModel(EditorContext& context, std::shared_ptr<AudioDeviceProviding> provider,
                 std::shared_ptr<PermissionProviding> permissions, QObject* parent = nullptr);
    ~DevicesModel() override;

    const InputDeviceList& inputDevices() const { return m_inputDevices; }
    bool isLoadingInputDevices() const { return m_isLoadingInputDevices; }
    const std::optional<QString>& inputDeviceErrorMessage() const { return m_inputDeviceErrorMessage; }
    std::optional<std::uint32_t> selectedInputDeviceID() const { return m_selectedInputDeviceID; }
    const PermissionStates& permissionStates() const { return m_permissionStates; }
    // The listed device with that id, or none.
    const AudioInputDevice* device(std::uint32_t id) const;
    // Counts the lists applied so far.
    std::uint64_t listRevision() const { return m_inputDeviceListRevision; }

    // Reads the list again and keeps listening for changes.
    void refreshInputDevices();
    // Ignored for a device that is not listed.
    void selectInputDevice(std::uint32_t id);
    // Says why in an alert when the desktop has no settings to show.
    void openPermissionSettings(PermissionKind kind);
    QCoro::Task<> refreshPermissionStates();
    // For the recording, which asks for the microphone itself.
    void setPermissionState(PermissionKind kind, PermissionState state);
    void applyInputDevices(InputDeviceList devices);

signals:
    void inputDevicesChanged(const belvane::InputDeviceList& devices);
    void isLoadingInputDevicesChanged(bool loading);
    void inputDeviceErrorMessageChanged(const std::optional<QString>& message);
    void selectedInputDeviceIDChanged(std::optional<std::uint32_t> id);
    void permissionStatesChanged(const belvane::PermissionStates& states);
    // A list was applied, after the choice followed it.
    void listApplied();

private:
    friend struct EditorViewModelTestAccess;
    using Currency = TaskCurrency<DevicesModel>;

    static QCoro::Task<> observeInputDevices(QPointer<DevicesModel> self, std::shared_ptr<AudioDeviceProviding> provider,
                                             QUuid id, std::stop_token stop);
    static QCoro::Task<> runOpenSettings(QPointer<DevicesModel> self, std::shared_ptr<PermissionProviding> permissions,
                                         PermissionKind kind);

    EditorContext& m_context;
    const std::shared_ptr<AudioDeviceProviding> m_provider;
    const std::shared_ptr<PermissionProviding> m_permissions;

    InputDeviceList m_inputDevices;
    bool m_isLoadingInputDevices = false;
    std::optional<QString> m_inputDeviceErrorMessage;
    std::optional<std::uint32_t> m_selectedInputDeviceID;
    PermissionStates m_permissionStates;
    std::uint64_t m_inputDeviceListRevision = 0;
    std::shared_ptr<SpawnedTask> m_deviceTask;
    std::optional<QUuid> m_activeDeviceObservationID;
};

} // namespace belvane
