#pragma once

#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include <type_traits>

namespace belvane {

// The object of the editor that sends the change signals of `Sender`: the
// view model itself or the part of that class.
template <typename Sender>
Sender* senderIn(EditorViewModel* model)
{
    if constexpr (std::is_same_v<Sender, EditorViewModel>)
        return model;
    else if constexpr (std::is_same_v<Sender, ProjectModel>)
        return &model->project();
    else if constexpr (std::is_same_v<Sender, AnalysisModel>)
        return &model->analysis();
    else if constexpr (std::is_same_v<Sender, PreviewModel>)
        return &model->preview();
    else if constexpr (std::is_same_v<Sender, DevicesModel>)
        return &model->devices();
    else if constexpr (std::is_same_v<Sender, RecordingModel>)
        return &model->recording();
    else if constexpr (std::is_same_v<Sender, RecoveryModel>)
        return &model->recovery();
    else {
        // A base such as QObject would convert silently: only the export part is left.
        static_assert(std::is_same_v<Sender, ExportModel>, "not a sender of the editor");
        return &model->exports();
    }
}

} // namespace belvane
