#pragma once

#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace belvane::audio {

// One disk record of the waveform cache.
struct WaveformRecord {
    std::int64_t version = 0;
    QString fingerprint;
    std::int64_t maximumSampleCount = 0;
    WaveformEnvelope envelope = WaveformEnvelope::empty();
};

// The record's JSON text, byte for byte what the JSON codec writes for it
// (compact, keys sorted), without building a value tree for every sample.
// Absent when a number is not finite: JSON has no form for it.
std::optional<QByteArray> waveformRecordText(const WaveformRecord& record);

// Reads a record written by waveformRecordText() without a value tree. Absent
// for any text in another layout (other key order, white space, escapes,
// numbers the codec would refuse or values a decoded record would keep
// outside their usual range): the JSON codec then decides about it, so the
// result never differs from the codec's.
std::optional<WaveformRecord> readCanonicalWaveformRecord(QByteArrayView text);

} // namespace belvane::audio
