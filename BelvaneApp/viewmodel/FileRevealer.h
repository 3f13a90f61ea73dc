#pragma once

#include <QUrl>

#include <functional>
#include <memory>

namespace belvane {

// Shows a file in the desktop's file manager, selected in its folder.
class FileRevealer {
public:
    FileRevealer() = default;
    FileRevealer(const FileRevealer&) = delete;
    FileRevealer& operator=(const FileRevealer&) = delete;
    virtual ~FileRevealer();

    // `unshown` runs later on the main thread when nothing on the desktop
    // could show the file; not at all once something took it.
    virtual void reveal(const QUrl& file, std::function<void()> unshown) = 0;
};

// Asks the session bus's org.freedesktop.FileManager1 to select the file; when
// no file manager answers there, or it answers with an error, opens the file's
// folder with xdg-open instead (the file is then not selected); `unshown` runs
// when xdg-open cannot be started or reports a failure. No command line is ever
// built from the file's name: the folder is xdg-open's one argument.
std::shared_ptr<FileRevealer> makeDesktopFileRevealer();

} // namespace belvane
