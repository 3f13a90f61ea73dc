#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

namespace belvane {

// The sound server could not start playback (no server, a refused stream).
// code() is the server's PA_ERR_* value.
class PlaybackError : public BelvaneError {
public:
    explicit PlaybackError(int code) : m_code(code) {}
    int code() const { return m_code; }
    QString description() const override;

private:
    int m_code = 0;
};

} // namespace belvane
