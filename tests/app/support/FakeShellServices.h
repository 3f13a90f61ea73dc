#pragma once

#include "BelvaneApp/viewmodel/ExportDestinationChooser.h"
#include "BelvaneApp/viewmodel/FileRevealer.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace belvane::test {

// The save dialog as a test answers it: every request gets `answer`, and an
// empty answer is the user's cancel.
class FakeDestinationChooser final : public ExportDestinationChooser {
public:
    struct Request {
        QString suggestedName;
        ExportFileType fileType;
    };

    QCoro::Task<std::optional<QUrl>> chooseExportDestination(QString suggestedName, ExportFileType fileType) override
    {
        requests.push_back({std::move(suggestedName), fileType});
        const std::optional<QUrl> chosen = answer;
        co_return chosen;
    }

    std::optional<QUrl> answer;
    std::vector<Request> requests;
};

// Remembers the files it was asked to show.
class FakeFileRevealer final : public FileRevealer {
public:
    // Nothing on the desktop can show a file while `unavailable` holds.
    void reveal(const QUrl& file, std::function<void()> unshown) override
    {
        revealed.push_back(file);
        if (unavailable && unshown)
            unshown();
    }

    std::vector<QUrl> revealed;
    bool unavailable = false;
};

} // namespace belvane::test
