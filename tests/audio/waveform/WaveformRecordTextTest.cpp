/*
 * Checks a direct writer and reader of waveform record text against the general JSON codec. Each
 * good record goes through waveformRecordText, is compared byte for byte with what codecText
 * builds, and is then read back both by readCanonicalWaveformRecord and by the codec. The
 * remaining tests cover refusal: a record with a non-finite number yields no text, and a text that
 * strays from the writer's exact layout yields no record, even where it is valid JSON with the
 * same meaning.
 */
#include "BelvaneAudio/waveform/WaveformRecordText.h"
#include "BelvaneCore/json/JsonRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace belvane {
namespace {

using audio::WaveformRecord;

const QString kFingerprint = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

// What the JSON codec itself writes for the record.
QByteArray codecText(const WaveformRecord& record)
{
    return json::write(json::ObjectWriter()
                           .add(u"version", record.version)
                           .add(u"fingerprint", record.fingerprint)
                           .add(u"maximumSampleCount", record.maximumSampleCount)
                           .add(u"envelope", record.envelope)
                           .value());
}

// Reads the envelope without the canonical reader, so that a mistake shared by the writer and its
// own reader would still show.
WaveformEnvelope codecEnvelope(const QByteArray& text)
{
    return json::ObjectReader(json::parse(text)).required<WaveformEnvelope>(u"envelope");
}

// Gives 10 x 10 = 100 pairs of edge values plus 20000 random ones, 20100 samples in all. The edges
// include the smallest denormal and the float just below 1, where shortest-digit formatting is
// easy to get wrong.
std::vector<WaveformSample> awkwardSamples()
{
    std::vector<WaveformSample> samples;
    const float edges[] = {0.0f, 1.0f, 0.1f, 0.5f, 0.70710677f, 1e-7f, 3.4e-5f, 0.99999994f,
                           std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min()};
    for (const float a : edges)
        for (const float b : edges)
            samples.emplace_back(a, b);
    // The fixed seed lets a failing run be repeated with the same samples.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 20000; ++i)
        samples.emplace_back(unit(random), unit(random) * unit(random));
    return samples;
}

TEST(WaveformRecordText, writesTheCodecsBytesAndReadsThemBack)
{
    const struct {
        const char* name;
        WaveformRecord record;
    } rows[] = {
        {"awkward floats", {3, kFingerprint, 24000, WaveformEnvelope(awkwardSamples(), 600.0326530612245, 44100, 26461440)}},
        {"no samples", {3, kFingerprint, 1, WaveformEnvelope({}, 0, 0, 0)}},
        {"odd numbers", {2, kFingerprint, -5, WaveformEnvelope({{0.25f, 0.125f}}, 1700000000.0, 8000.5, 1LL << 60)}},
    };
    // The last row has a sample count of -5 and a frame count of 2^60, so neither a sign nor a
    // value beyond 32 bits may be lost on the way.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QByteArray> text = audio::waveformRecordText(row.record);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, codecText(row.record));
        const std::optional<WaveformRecord> read = audio::readCanonicalWaveformRecord(*text);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->version, row.record.version);
        EXPECT_EQ(read->fingerprint, row.record.fingerprint);
        EXPECT_EQ(read->maximumSampleCount, row.record.maximumSampleCount);
        EXPECT_EQ(read->envelope, row.record.envelope);
        EXPECT_EQ(read->envelope, codecEnvelope(*text));
    }
}

TEST(WaveformRecordText, aNonFiniteNumberHasNoText)
{
    // JSON has no notation for NaN or infinity, so one such number, in a sample or in the
    // duration, leaves the whole record without text.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(audio::waveformRecordText({3, kFingerprint, 4, WaveformEnvelope({{nan, 0.5f}}, 1, 44100, 44100)}));
    EXPECT_FALSE(audio::waveformRecordText(
        {3, kFingerprint, 4, WaveformEnvelope({}, std::numeric_limits<double>::infinity(), 44100, 0)}));
}

// Texts outside the writer's own layout are left to the codec, which reads
// (or refuses) them by the full rules.
TEST(WaveformRecordText, otherLayoutsAreLeftToTheCodec)
{
    const QByteArray good = *audio::waveformRecordText(
        {3, kFingerprint, 4, WaveformEnvelope({{0.5f, 0.25f}, {1.0f, 0.0f}}, 1.5, 44100, 66150)});
    // Works on a copy of good. A pattern that is not found changes nothing, and the row then fails
    // because the unedited text is still readable.
    const auto edited = [&](const char* from, const char* to) { return QByteArray(good).replace(from, to); };
    const struct {
        const char* name;
        QByteArray text;
    } rows[] = {
        {"white space", edited(",\"rms\"", ", \"rms\"")},
        {"trailing newline", good + "\n"},
        {"keys in another order", edited("{\"peak\":0.5,\"rms\":0.25}", "{\"rms\":0.25,\"peak\":0.5}")},
        {"an unknown key", edited("\"version\":3}", "\"version\":3,\"note\":1}")},
        {"escaped fingerprint", edited("\"9f86", "\"\\u0039f86")},
        {"peak above one", edited("\"peak\":0.5", "\"peak\":2.5")},
        {"negative zero level", edited("\"rms\":0}", "\"rms\":-0}")},
        {"negative duration", edited("\"duration\":1.5", "\"duration\":-1.5")},
        {"leading zero", edited("\"duration\":1.5", "\"duration\":01.5")},
        {"number too large", edited("\"sampleRate\":44100", "\"sampleRate\":1e999")},
        {"count with a fraction", edited("\"sourceFrameCount\":66150", "\"sourceFrameCount\":66150.0")},
        {"missing key", edited(",\"maximumSampleCount\":4", "")},
        {"truncated", good.left(good.size() - 1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(audio::readCanonicalWaveformRecord(row.text).has_value()) << row.text.toStdString();
    }
}

} // namespace
} // namespace belvane
