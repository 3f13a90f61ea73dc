#pragma once

#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include <QUrl>

#include <string>

namespace belvane::test {

// The three requests the view model parks behind the unsaved-changes dialog.
enum class Parked { replaceFile, startRecording, clearProject };

inline std::string parkedName(Parked action)
{
    switch (action) {
    case Parked::replaceFile:
        return "replaceFile";
    case Parked::startRecording:
        return "startRecording";
    case Parked::clearProject:
        return "clearProject";
    }
    return {};
}

// Asks for the action the way the window and the menus do; `other` is the file to open.
inline void requestParked(EditorViewModel& vm, Parked action, const QUrl& other)
{
    switch (action) {
    case Parked::replaceFile:
        vm.openFile(other);
        break;
    case Parked::startRecording:
        vm.requestRecording(AudioSource::systemAudio());
        break;
    case Parked::clearProject:
        vm.requestClearProject();
        break;
    }
}

} // namespace belvane::test
