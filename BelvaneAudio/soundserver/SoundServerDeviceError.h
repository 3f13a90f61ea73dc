#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

#include <cstdint>

namespace belvane {

// The sound server's device list could not be read; status is libpulse's error code.
class SoundServerDeviceError : public BelvaneError {
public:
    explicit SoundServerDeviceError(std::int32_t status);

    std::int32_t status() const { return m_status; }
    QString description() const override;

private:
    std::int32_t m_status = 0;
};

} // namespace belvane
