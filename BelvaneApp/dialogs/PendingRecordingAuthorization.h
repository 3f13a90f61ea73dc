#pragma once

#include <QString>

namespace belvane {

// The kind of recording that waits for the recording consent.
enum class PendingRecordingAuthorization {
    systemAudio,
    inputDevice,
};

// "systemAudio" or "inputDevice".
inline QString toRaw(PendingRecordingAuthorization request)
{
    return request == PendingRecordingAuthorization::systemAudio ? QStringLiteral("systemAudio")
                                                                 : QStringLiteral("inputDevice");
}

} // namespace belvane
