#pragma once

#include "BelvaneCore/json/JsonError.h"
#include "BelvaneCore/domain/RawValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// JSON forms of the domain values, one writer setting for every type.
//
// A type T gets its form by specialising json::Codec<T> with
//   static QJsonValue encode(const T&);       // throws EncodingError
//   static T decode(const QJsonValue&);       // throws DecodingError
// Records use ObjectWriter / ObjectReader and enumerations with associated
// values caseObject() / CaseReader (JsonRecord.h); enumerations with raw values
// inherit RawEnumCodec<E>. Decoding never clamps or validates: build the value
// through a raw path, not through a correcting constructor.
//
// The forms of the basic types:
//   integers   JSON numbers without a fraction; 2.5 is a type mismatch, a value
//              outside the C++ type's range is data-corrupted
//   double     shortest text that reads back exactly (44100, 0.02)
//   float      shortest float text (0.1f is written 0.1, not 0.100000001)
//   NaN, inf   refused with EncodingError while the tree is built
//   QString    string; bool only true/false (never 0/1)
//   QUuid      36 characters, upper case; read in either case
//   QUrl       its fully encoded text ("file:///home/u/a%20b.mp3")
//   QDateTime  "YYYY-MM-DDTHH:MM:SSZ" in UTC, fraction dropped; read strictly
//   QByteArray standard Base64 with padding; read strictly
//   optional   left out when absent; a missing key or null reads as absent
//   vector<T>  array
// write() is the one canonical writer: compact, keys sorted at every level,
// "/" written as "\/". Unknown keys are ignored on reading.
namespace belvane::json {

template <class T>
struct Codec;

namespace detail {
// Runs f; a DecodingError or EncodingError leaving it gets `component`
// prepended to its coding path.
template <class F>
decltype(auto) underKey(const QString& component, F&& f)
{
    try {
        return std::forward<F>(f)();
    } catch (DecodingError& error) {
        error.prependPath(component);
        throw;
    } catch (EncodingError& error) {
        error.prependPath(component);
        throw;
    }
}

qint64 decodeInteger(const QJsonValue& value, qint64 minimum, qint64 maximum);
void refuseNullOrMissing(const QJsonValue& value, const QString& key);

template <class T>
T decodeValue(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        throw DecodingError(DecodingError::Kind::valueNotFound, QStringLiteral("Expected a value but found null instead."));
    return Codec<T>::decode(value);
}
} // namespace detail

template <>
struct Codec<bool> {
    static QJsonValue encode(bool value) { return QJsonValue(value); }
    static bool decode(const QJsonValue& value);
};

template <>
struct Codec<double> {
    static QJsonValue encode(double value);
    static double decode(const QJsonValue& value);
};

template <>
struct Codec<float> {
    static QJsonValue encode(float value);
    static float decode(const QJsonValue& value);
};

template <std::integral T>
    requires(!std::same_as<T, bool> && (sizeof(T) < 8 || std::is_signed_v<T>))
struct Codec<T> {
    static QJsonValue encode(T value) { return QJsonValue(static_cast<qint64>(value)); }
    static T decode(const QJsonValue& value)
    {
        return static_cast<T>(detail::decodeInteger(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
};

template <>
struct Codec<QString> {
    static QJsonValue encode(const QString& value) { return QJsonValue(value); }
    static QString decode(const QJsonValue& value);
};

template <>
struct Codec<QUuid> {
    static QJsonValue encode(const QUuid& value);
    static QUuid decode(const QJsonValue& value);
};

template <>
struct Codec<QUrl> {
    static QJsonValue encode(const QUrl& value);
    static QUrl decode(const QJsonValue& value);
};

template <>
struct Codec<QDateTime> {
    static QJsonValue encode(const QDateTime& value);
    static QDateTime decode(const QJsonValue& value);
};

template <>
struct Codec<QByteArray> {
    static QJsonValue encode(const QByteArray& value);
    static QByteArray decode(const QJsonValue& value);
};

template <class T>
struct Codec<std::vector<T>> {
    static QJsonValue encode(const std::vector<T>& values)
    {
        QJsonArray array;
        for (std::size_t i = 0; i < values.size(); ++i)
            array.append(detail::underKey(QString::number(i), [&] { return Codec<T>::encode(values[i]); }));
        return array;
    }
    static std::vector<T> decode(const QJsonValue& value);
};

[[noreturn]] void throwTypeMismatch(const char* expected, const QJsonValue& found);
[[noreturn]] void throwInvalidRawValue(const QString& raw);

template <class T>
std::vector<T> Codec<std::vector<T>>::decode(const QJsonValue& value)
{
    if (!value.isArray())
        throwTypeMismatch("an array", value);
    const QJsonArray array = value.toArray();
    std::vector<T> result;
    result.reserve(static_cast<std::size_t>(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i)
        result.push_back(detail::underKey(QString::number(i), [&] { return detail::decodeValue<T>(array.at(i)); }));
    return result;
}

// The raw value as a JSON string; any other string is data-corrupted.
template <class E>
struct RawEnumCodec {
    static QJsonValue encode(E value) { return QJsonValue(toRaw(value)); }
    static E decode(const QJsonValue& value)
    {
        const QString raw = Codec<QString>::decode(value);
        if (const std::optional<E> parsed = belvane::fromRaw<E>(raw))
            return *parsed;
        throwInvalidRawValue(raw);
    }
};

// The canonical compact text of a value tree. Throws EncodingError for a
// non-finite number or an undefined value, before anything is returned.
QByteArray write(const QJsonValue& value);
// Parses UTF-8 JSON text; text that is not JSON is data-corrupted.
QJsonValue parse(const QByteArray& text);

template <class T>
QByteArray encode(const T& value)
{
    return write(Codec<T>::encode(value));
}

template <class T>
T decode(const QByteArray& text)
{
    return detail::decodeValue<T>(parse(text));
}

} // namespace belvane::json
