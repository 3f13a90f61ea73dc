/*
 * Writes a waveform record as compact JSON and reads that exact layout back, both without a value
 * tree for the whole record. The writer joins fixed key text with numbers; the reader walks the
 * same keys in the same order with a cursor and gives up at the first difference. Absence from the
 * reader therefore means "not this layout", not "bad record". The key order and punctuation in the
 * two functions must change together.
 */
#include "BelvaneAudio/waveform/WaveformRecordText.h"

#include "BelvaneCore/json/Json.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <string_view>
#include <vector>

namespace belvane::audio {

namespace {

// The scalars go through the codec's own writer, so their text is its text.
QByteArray scalarText(const QJsonValue& value)
{
    return json::write(value);
}

// Shortest float text; the codec writes a float as the double nearest to this
// text, whose shortest text is the same.
void appendFloat(QByteArray& out, float value)
{
    // The shortest text of a finite float, such as -1.1754944e-38, fits well within 32 characters,
    // so the conversion's error code needs no check. The caller has to rule out infinity and NaN
    // first, because to_chars would write them as words that are not JSON.
    std::array<char, 32> buffer {};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), written.ptr - buffer.data());
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A cursor over the one layout the writer produces; every mismatch ends the fast path.
class Scanner {
public:
    explicit Scanner(QByteArrayView text) : m_text(text.data(), static_cast<std::size_t>(text.size())) {}

    bool literal(std::string_view expected)
    {
        // The cursor stays put on a mismatch, which lets readSamples() probe for "]" or "," and
        // carry on. Near the end of the text substr() returns a shorter piece, which simply
        // compares unequal.
        if (m_text.substr(m_at, expected.size()) != expected)
            return false;
        m_at += expected.size();
        return true;
    }

    bool atEnd() const { return m_at == m_text.size(); }

    // A JSON number token: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    std::optional<std::string_view> numberToken(bool integerOnly)
    {
        const std::size_t start = m_at;
        if (peek() == '-')
            ++m_at;
        // A leading zero ends the integer part, so "01" yields the token "0" and the literal
        // expected next fails on the "1".
        if (peek() == '0')
            ++m_at;
        else if (!digits())
            return std::nullopt;
        if (peek() == '.' || peek() == 'e' || peek() == 'E') {
            // Refuses "5.0" and "5e0" as integers even though their value is whole; the writer
            // does not produce them for integer fields.
            if (integerOnly)
                return std::nullopt;
            if (peek() == '.') {
                ++m_at;
                if (!digits())
                    return std::nullopt;
            }
            if (peek() == 'e' || peek() == 'E') {
                ++m_at;
                if (peek() == '+' || peek() == '-')
                    ++m_at;
                if (!digits())
                    return std::nullopt;
            }
        }
        return m_text.substr(start, m_at - start);
    }

    std::optional<double> number()
    {
        const std::optional<std::string_view> token = numberToken(false);
        double value = 0;
        // The token's grammar is checked first and its range here: "1e999" is well formed but does
        // not fit a double, so the result is absent.
        if (!token || !parsesWhole(*token, value))
            return std::nullopt;
        return value;
    }

    std::optional<std::int64_t> integer()
    {
        const std::optional<std::string_view> token = numberToken(true);
        std::int64_t value = 0;
        if (!token || !parsesWhole(*token, value))
            return std::nullopt;
        return value;
    }

    // A string of letters and digits only (a fingerprint needs nothing else).
    std::optional<QString> plainString()
    {
        if (!literal("\""))
            return std::nullopt;
        const std::size_t start = m_at;
        // A backslash or a non-ASCII byte normally ends the run, and the closing quote is then
        // missing, so escaped strings leave the fast path. The cast is needed because isalpha() is
        // undefined for negative char values.
        while (m_at < m_text.size() && (isDigit(m_text[m_at]) || std::isalpha(static_cast<unsigned char>(m_text[m_at]))))
            ++m_at;
        const std::string_view body = m_text.substr(start, m_at - start);
        if (!literal("\""))
            return std::nullopt;
        return QString::fromLatin1(body.data(), static_cast<qsizetype>(body.size()));
    }

private:
    // The '\0' returned at the end matches no digit, sign or point, so callers need no bounds
    // check of their own and the cursor cannot pass the end.
    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }

    bool digits()
    {
        const std::size_t start = m_at;
        while (isDigit(peek()))
            ++m_at;
        return m_at > start;
    }

    template <class T>
    static bool parsesWhole(std::string_view token, T& value)
    {
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        return error == std::errc() && end == token.data() + token.size();
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// A level the codec would read as this very float and the sample's own
// constructor would keep unchanged (so the value is the decoded one).
std::optional<float> level(std::optional<double> number)
{
    // Negative zero satisfies >= 0, so its sign bit is tested separately.
    if (!number || !(*number >= 0 && *number <= 1) || std::signbit(*number))
        return std::nullopt;
    try {
        return json::Codec<float>::decode(QJsonValue(*number));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Expects the cursor just after "[" and leaves it after "]". A comma must be followed by another
// sample, so a trailing comma fails. On failure the vector may hold the samples read so far, and
// the caller drops it.
bool readSamples(Scanner& in, std::vector<WaveformSample>& samples)
{
    if (in.literal("]"))
        return true;
    do {
        if (!in.literal("{\"peak\":"))
            return false;
        const std::optional<float> peak = level(in.number());
        if (!peak || !in.literal(",\"rms\":"))
            return false;
        const std::optional<float> rms = level(in.number());
        if (!rms || !in.literal("}"))
            return false;
        samples.emplace_back(*peak, *rms);
    } while (in.literal(","));
    return in.literal("]");
}

} // namespace

std::optional<QByteArray> waveformRecordText(const WaveformRecord& record)
{
    const WaveformEnvelope& envelope = record.envelope;
    QByteArray out;
    try {
        // Only a size estimate: a sample with two levels like 0.12345678 takes 37 bytes including
        // its comma, and the 256 covers the other fields.
        out.reserve(static_cast<qsizetype>(envelope.samples().size() * 40 + 256));
        out += "{\"envelope\":{\"duration\":" + scalarText(json::Codec<double>::encode(envelope.duration()));
        out += ",\"sampleRate\":" + scalarText(json::Codec<double>::encode(envelope.sampleRate()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    out += ",\"samples\":[";
    bool first = true;
    for (const WaveformSample& sample : envelope.samples()) {
        // The levels bypass the codec, so they need their own test for finite values.
        if (!std::isfinite(sample.peak()) || !std::isfinite(sample.rms()))
            return std::nullopt;
        out += first ? "{\"peak\":" : ",{\"peak\":";
        first = false;
        appendFloat(out, sample.peak());
        out += ",\"rms\":";
        appendFloat(out, sample.rms());
        out += '}';
    }
    // Keys sort by byte value, so "sampleRate" comes before "samples": an upper-case R is lower
    // than a lower-case s.
    out += "],\"sourceFrameCount\":" + scalarText(json::Codec<std::int64_t>::encode(envelope.sourceFrameCount()));
    out += "},\"fingerprint\":" + scalarText(json::Codec<QString>::encode(record.fingerprint));
    out += ",\"maximumSampleCount\":" + scalarText(json::Codec<std::int64_t>::encode(record.maximumSampleCount));
    out += ",\"version\":" + scalarText(json::Codec<std::int64_t>::encode(record.version)) + '}';
    return out;
}

std::optional<WaveformRecord> readCanonicalWaveformRecord(QByteArrayView text)
{
    Scanner in(text);
    if (!in.literal("{\"envelope\":{\"duration\":"))
        return std::nullopt;
    const std::optional<double> duration = in.number();
    // A negative duration is one the envelope's constructor would change.
    if (!duration || !(*duration >= 0) || !in.literal(",\"sampleRate\":"))
        return std::nullopt;
    const std::optional<double> sampleRate = in.number();
    if (!sampleRate || !in.literal(",\"samples\":["))
        return std::nullopt;
    std::vector<WaveformSample> samples;
    // An estimate again: the shortest sample, with both levels 0, takes 19 bytes, so the vector
    // may still have to grow.
    samples.reserve(static_cast<std::size_t>(text.size() / 32));
    if (!readSamples(in, samples) || !in.literal(",\"sourceFrameCount\":"))
        return std::nullopt;
    const std::optional<std::int64_t> frames = in.integer();
    if (!frames || *frames < 0 || !in.literal("},\"fingerprint\":"))
        return std::nullopt;
    std::optional<QString> fingerprint = in.plainString();
    if (!fingerprint || !in.literal(",\"maximumSampleCount\":"))
        return std::nullopt;
    const std::optional<std::int64_t> count = in.integer();
    if (!count || !in.literal(",\"version\":"))
        return std::nullopt;
    const std::optional<std::int64_t> version = in.integer();
    // Even a trailing newline makes the result absent. The version, fingerprint and count are
    // returned as read; comparing them with the wanted ones is left to the caller.
    if (!version || !in.literal("}") || !in.atEnd())
        return std::nullopt;
    return WaveformRecord {*version, std::move(*fingerprint), *count,
                           WaveformEnvelope(std::move(samples), *duration, *sampleRate, *frames)};
}

} // namespace belvane::audio
