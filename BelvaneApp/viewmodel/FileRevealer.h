#pragma once

#include <QUrl>

#include <memory>

namespace belvane {

// Shows a file in the desktop's file manager, selected in its folder.
class FileRevealer {
public:
    FileRevealer() = default;
    FileRevealer(const FileRevealer&) = delete;
    FileRevealer& operator=(const FileRevealer&) = delete;
    virtual ~FileRevealer();

    virtual void reveal(const QUrl& file) = 0;
};

// Asks the session bus's org.freedesktop.FileManager1 to select the file; when
// no file manager answers there, opens the file's folder instead (the file is
// then not selected). No command line is ever built from the file's name.
std::shared_ptr<FileRevealer> makeDesktopFileRevealer();

} // namespace belvane
