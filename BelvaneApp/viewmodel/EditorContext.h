#pragma once

#include "BelvaneApp/viewmodel/EditorAlert.h"
#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/domain/ProjectOperation.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <optional>
#include <stop_token>

namespace belvane {

// What a part of the editor may ask of the editor around it: the one alert,
// whether an operation may start, what else keeps the project busy, the
// adoption of a recording and the action waiting behind the unsaved-changes
// dialog. The EditorViewModel implements it for its parts.
class EditorContext {
public:
    EditorContext() = default;
    EditorContext(const EditorContext&) = delete;
    EditorContext& operator=(const EditorContext&) = delete;

    virtual void setAlert(std::optional<EditorAlert> alert) = 0;
    // A failure as an alert with the error's German description; a
    // cancellation shows nothing.
    virtual void presentError(std::exception_ptr error, const QString& title) = 0;
    // True when the operation may start now; otherwise the refusal is shown.
    virtual bool admits(ProjectOperation operation) = 0;
    virtual bool isImporting() const = 0;
    virtual bool isExporting() const = 0;
    // True while a recording runs (not while it starts or stops).
    virtual bool isRecording() const = 0;
    // A stopped recording becomes the project.
    virtual void adoptRecording(AudioDocument document) = 0;
    virtual bool hasPendingProjectAction() const = 0;
    virtual void clearPendingProjectAction() = 0;
    // Runs the waiting action once its changes are exported.
    virtual QCoro::Task<> continuePendingProjectAction(std::stop_token stop) = 0;

protected:
    ~EditorContext() = default;
};

} // namespace belvane
