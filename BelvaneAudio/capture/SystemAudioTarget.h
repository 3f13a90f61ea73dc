#pragma once

#include <QString>

namespace belvane {

// The output device (a sound-server sink) whose sound a system-audio recording
// takes, as the picker hands it over: what the user chose, and the monitor
// source that carries everything mixed into that sink.
struct SystemAudioTarget {
    QString sinkName;
    QString monitorSourceName;
    // The sink's description as the server reports it (outside input: plain text only).
    QString description;

    bool operator==(const SystemAudioTarget&) const = default;
};

} // namespace belvane
