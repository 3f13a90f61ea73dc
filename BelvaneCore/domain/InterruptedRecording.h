#pragma once

#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/domain/BelvaneError.h"

#include <QString>

namespace belvane {

// A recording that failed after a part of it was written without loss: the
// part kept, a finished recording of its own, and why the rest was lost.
class InterruptedRecording : public BelvaneError {
public:
    InterruptedRecording(AudioDocument kept, QString reason);

    const AudioDocument& kept() const { return m_kept; }
    // The reason, then that the recording was kept up to the loss.
    QString description() const override;

private:
    AudioDocument m_kept;
    QString m_reason;
};

} // namespace belvane
