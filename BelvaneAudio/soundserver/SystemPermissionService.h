#pragma once

#include "BelvaneCore/services/PermissionProviding.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <string>

class QSettings;

namespace belvane {

// The permission service. A plain Linux desktop keeps no per-application
// permission store, so the sound server decides: the microphone counts as
// granted while the server accepts a record stream from us and as denied when
// it refuses one. System audio is chosen per recording in the application's
// own picker and is always reported as mediated by it. "Settings" are the
// desktop's sound settings, started from a fixed list of known programs.
class SystemPermissionService : public PermissionProviding {
public:
    // defaults: the program's settings (outlives the service). server: the sound
    // server's address, empty for the one PULSE_SERVER or the client
    // configuration names.
    explicit SystemPermissionService(QSettings& defaults, std::string server = {});
    ~SystemPermissionService() override;
    SystemPermissionService(const SystemPermissionService&) = delete;
    SystemPermissionService& operator=(const SystemPermissionService&) = delete;

    QCoro::Task<PermissionState> status(PermissionKind kind) override;
    QCoro::Task<PermissionState> request(PermissionKind kind) override;
    QCoro::Task<> openSystemSettings(PermissionKind kind) override;

    // The settings key that remembers a system-audio request; its spelling is stored and stays.
    static QString systemAudioRequestKey() { return QStringLiteral("didRequestScreenCapturePermission"); }

private:
    QCoro::Task<PermissionState> checkMicrophone();

    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace belvane
