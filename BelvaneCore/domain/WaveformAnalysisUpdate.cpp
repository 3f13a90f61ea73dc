/*
 * Builds the updates of a progressive analysis and maps their source to and from its raw string,
 * the form its JSON codec uses.
 */
#include "BelvaneCore/domain/WaveformAnalysisUpdate.h"

#include <utility>

namespace belvane {

namespace {
double share(double progress)
{
    // NaN fails both comparisons and falls through; -0.0 is caught here and becomes +0.0.
    if (progress <= 0)
        return 0.0;
    if (progress > 1)
        return 1.0;
    return progress;
}
} // namespace

WaveformAnalysisUpdate::WaveformAnalysisUpdate(WaveformEnvelope envelope, double progress, bool isFinal, Source source)
    : m_envelope(std::move(envelope))
    , m_progress(share(progress))
    , m_isFinal(isFinal)
    , m_source(source)
{
}

QString toRaw(WaveformAnalysisUpdate::Source source)
{
    return source == WaveformAnalysisUpdate::Source::analysis ? QStringLiteral("analysis") : QStringLiteral("cache");
}

template <>
std::optional<WaveformAnalysisUpdate::Source> fromRaw<WaveformAnalysisUpdate::Source>(QStringView raw)
{
    if (raw == u"analysis")
        return WaveformAnalysisUpdate::Source::analysis;
    if (raw == u"cache")
        return WaveformAnalysisUpdate::Source::cache;
    // The match is exact and case-sensitive, and RawEnumCodec turns this nullopt into a
    // data-corrupted error.
    return std::nullopt;
}

} // namespace belvane
