#pragma once

#include "BelvaneCore/json/Json.h"
#include "BelvaneCore/domain/RawValue.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

namespace belvane {

// One step of a progressive analysis. The constructor limits the progress to
// 0...1 (NaN stays NaN). Updates have no equality and no JSON form.
class WaveformAnalysisUpdate {
public:
    // Where the envelope came from: computed now, or taken from a cache.
    enum class Source { analysis, cache };

    WaveformAnalysisUpdate(WaveformEnvelope envelope, double progress, bool isFinal, Source source);

    const WaveformEnvelope& envelope() const { return m_envelope; }
    // Share of the source analysed, 0 to 1.
    double progress() const { return m_progress; }
    // True for the last update, whose envelope is complete.
    bool isFinal() const { return m_isFinal; }
    Source source() const { return m_source; }

private:
    WaveformEnvelope m_envelope;
    double m_progress = 0;
    bool m_isFinal = false;
    Source m_source = Source::analysis;
};

QString toRaw(WaveformAnalysisUpdate::Source source);
template <>
std::optional<WaveformAnalysisUpdate::Source> fromRaw<WaveformAnalysisUpdate::Source>(QStringView raw);

} // namespace belvane

template <>
struct belvane::json::Codec<belvane::WaveformAnalysisUpdate::Source> : RawEnumCodec<WaveformAnalysisUpdate::Source> {};
