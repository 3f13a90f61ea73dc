#pragma once

#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include <algorithm>
#include <string>
#include <vector>

namespace belvane::test {

// The alert the view model shows, as "title: message", for failure messages.
inline std::string alertText(const EditorViewModel& vm)
{
    return vm.alert() ? (vm.alert()->title + QStringLiteral(": ") + vm.alert()->message).toStdString() : std::string();
}

// The highest peak of a waveform, to tell a recorded tone from silence.
inline float loudestPeak(const std::vector<WaveformSample>& samples)
{
    float loudest = 0.0F;
    for (const WaveformSample& sample : samples)
        loudest = std::max(loudest, sample.peak());
    return loudest;
}

} // namespace belvane::test
