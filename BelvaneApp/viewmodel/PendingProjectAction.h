#pragma once

#include "BelvaneCore/domain/AudioSource.h"
#include "BelvaneCore/domain/RecoveredTake.h"

#include <QUrl>

#include <variant>

namespace belvane {

// The request that waits behind the unsaved-changes dialog until the user
// exports, discards or cancels. It has no equality on purpose: every write of
// the view model's pending action is announced.
struct PendingProjectAction {
    // Open another local file.
    struct ReplaceFile {
        QUrl url;
    };
    struct StartRecording {
        AudioSource source;
    };
    struct ClearProject {
    };
    // Make a recording that a crash cut short the document.
    struct RestoreTake {
        RecoveredTake take;
    };

    std::variant<ReplaceFile, StartRecording, ClearProject, RestoreTake> action;
};

} // namespace belvane
