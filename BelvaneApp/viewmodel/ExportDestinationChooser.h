#pragma once

#include "BelvaneCore/domain/ExportConfiguration.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace belvane {

// Asks the user where an export goes: the window's save dialog fills it in.
// The view model offers the suggested name and the file type and starts the
// export with the answer.
class ExportDestinationChooser {
public:
    ExportDestinationChooser() = default;
    ExportDestinationChooser(const ExportDestinationChooser&) = delete;
    ExportDestinationChooser& operator=(const ExportDestinationChooser&) = delete;
    virtual ~ExportDestinationChooser();

    // The chosen destination; empty when the user cancelled.
    virtual QCoro::Task<std::optional<QUrl>> chooseExportDestination(QString suggestedName, ExportFileType fileType) = 0;
};

} // namespace belvane
