/*
 * Converts between JSON text, QJsonValue trees and C++ values. Writing runs in two stages: a codec
 * builds the tree, then write() walks it recursively into compact text with sorted keys. Reading
 * goes the other way: parse() checks the text and yields a tree, from which the codecs and the
 * record readers take typed values, refusing what does not fit. Failures are thrown as
 * DecodingError or EncodingError, and detail::underKey adds a path component at each level the
 * error passes on its way out.
 */
#include "BelvaneCore/json/JsonRecord.h"
#include "BelvaneCore/json/JsonSyntax.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace belvane::json {

namespace {

using Kind = DecodingError::Kind;

QString jsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

[[noreturn]] void throwDataCorrupted(const QString& text)
{
    throw DecodingError(Kind::dataCorrupted, text);
}

// Without a precision argument, to_chars gives the shortest digits that read back as the same
// double, independent of the locale. The longest such text has 24 characters, so the buffer
// suffices.
QString shortestText(double value)
{
    std::array<char, 32> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

void appendString(QByteArray& out, const QString& text)
{
    out += '"';
    // Works on UTF-8 bytes. Every special character is ASCII and cannot occur inside a multi-byte
    // sequence, so other text is copied through unescaped.
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += "\\u00" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
}

void appendNumber(QByteArray& out, const QJsonValue& value)
{
    // Integers are held as 64-bit values and must not pass through double, which is exact only up
    // to 2^53: 9007199254740993 would come out as 9007199254740992.
    const QVariant number = value.toVariant();
    if (number.typeId() == QMetaType::LongLong) {
        out += QByteArray::number(number.toLongLong());
        return;
    }
    const double d = value.toDouble();
    if (!std::isfinite(d))
        throw EncodingError(QStringLiteral("Unable to encode %1 directly in JSON.").arg(d));
    out += shortestText(d).toLatin1();
}

// Declared ahead because objects and values call each other recursively.
void appendValue(QByteArray& out, const QJsonValue& value);

void appendObject(QByteArray& out, const QJsonObject& object)
{
    QStringList keys = object.keys();
    // Sorts by UTF-16 code unit, not by language rules, so "Z" comes before "a". This fixed order
    // makes the output canonical.
    std::sort(keys.begin(), keys.end());
    out += '{';
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0)
            out += ',';
        appendString(out, keys[i]);
        out += ':';
        detail::underKey(keys[i], [&] { appendValue(out, object.value(keys[i])); });
    }
    out += '}';
}

void appendValue(QByteArray& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: out += "null"; return;
    case QJsonValue::Bool: out += value.toBool() ? "true" : "false"; return;
    case QJsonValue::Double: appendNumber(out, value); return;
    case QJsonValue::String: appendString(out, value.toString()); return;
    case QJsonValue::Object: appendObject(out, value.toObject()); return;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        out += '[';
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ',';
            // Array indices join the coding path as text, so a bad third element is reported under
            // "2".
            detail::underKey(QString::number(i), [&] { appendValue(out, array.at(i)); });
        }
        out += ']';
        return;
    }
    case QJsonValue::Undefined: break;
    }
    throw EncodingError(QStringLiteral("Unable to encode an undefined value."));
}

// Expects the caller to have checked that both characters are digits, because toInt() gives 0 for
// anything else.
int twoDigits(const QString& text, qsizetype at)
{
    return text.mid(at, 2).toInt();
}

} // namespace

[[noreturn]] void throwTypeMismatch(const char* expected, const QJsonValue& found)
{
    throw DecodingError(Kind::typeMismatch,
        QStringLiteral("Expected to decode %1 but found %2 instead.").arg(QLatin1String(expected), jsonTypeName(found)));
}

[[noreturn]] void throwInvalidRawValue(const QString& raw)
{
    throwDataCorrupted(QStringLiteral("Cannot initialize from invalid String value %1").arg(raw));
}

namespace detail {

// Accepts a number by its value, not its spelling, then applies the limits of the target type,
// which the integer codec passes in.
qint64 decodeInteger(const QJsonValue& value, qint64 minimum, qint64 maximum)
{
    if (!value.isDouble())
        throwTypeMismatch("an integer", value);
    const QVariant number = value.toVariant();
    qint64 integer = 0;
    if (number.typeId() == QMetaType::LongLong) {
        integer = number.toLongLong();
    } else {
        const double d = value.toDouble();
        // 2.5 truncates to 2 and is refused; NaN is unequal to itself and is refused too. Infinity
        // passes this test and is stopped by the range check below, which must come before the
        // cast because converting an out-of-range double is undefined.
        if (std::trunc(d) != d)
            throwTypeMismatch("an integer", value);
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            throwDataCorrupted(QStringLiteral("Parsed JSON number <%1> does not fit.").arg(shortestText(d)));
        integer = static_cast<qint64>(d);
    }
    // Catches values that fit 64 bits but not the target: for an 8-bit signed type with maximum
    // 127, the number 300 is refused here.
    if (integer < minimum || integer > maximum)
        throwDataCorrupted(QStringLiteral("Parsed JSON number <%1> does not fit.").arg(integer));
    return integer;
}

// Puts the key into the path itself, because ObjectReader::required calls it outside underKey.
// Wrapping that call as well would list the key twice.
void refuseNullOrMissing(const QJsonValue& value, const QString& key)
{
    if (value.isUndefined())
        throw DecodingError(Kind::keyNotFound, QStringLiteral("No value associated with key \"%1\".").arg(key), {key});
    if (value.isNull())
        throw DecodingError(Kind::valueNotFound, QStringLiteral("Expected a value but found null instead."), {key});
}

} // namespace detail

bool Codec<bool>::decode(const QJsonValue& value)
{
    if (!value.isBool())
        throwTypeMismatch("a boolean", value);
    return value.toBool();
}

QJsonValue Codec<double>::encode(double value)
{
    if (!std::isfinite(value))
        throw EncodingError(QStringLiteral("Unable to encode %1 directly in JSON.").arg(value));
    return QJsonValue(value);
}

double Codec<double>::decode(const QJsonValue& value)
{
    if (!value.isDouble())
        throwTypeMismatch("a number", value);
    return value.toDouble();
}

QJsonValue Codec<float>::encode(float value)
{
    if (!std::isfinite(value))
        throw EncodingError(QStringLiteral("Unable to encode %1 directly in JSON.").arg(value));
    // The double nearest to the float's own shortest text keeps that text on writing.
    std::array<char, 32> buffer {};
    // For 0.1f the text is 0.1, which from_chars reads as the double 0.1. A plain cast would give
    // 0.10000000149011612 and write all those digits.
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    double widened = 0;
    std::from_chars(buffer.data(), written.ptr, widened);
    return QJsonValue(widened);
}

float Codec<float>::decode(const QJsonValue& value)
{
    const double d = Codec<double>::decode(value);
    // Below 2^128 - 2^103 a number rounds to the largest float; from there on to infinity.
    constexpr double limit = 340282356779733661637539395458142568448.0;
    const double floatMax = std::numeric_limits<float>::max();
    if (std::fabs(d) >= limit)
        throwDataCorrupted(QStringLiteral("Parsed JSON number <%1> does not fit in Float.").arg(shortestText(d)));
    // The largest float is written as 3.4028235e+38, which as a double lies slightly above that
    // float. The clamp brings such values back into range, so the cast is defined and the float
    // survives a round trip.
    return static_cast<float>(std::clamp(d, -floatMax, floatMax));
}

QString Codec<QString>::decode(const QJsonValue& value)
{
    if (!value.isString())
        throwTypeMismatch("a string", value);
    return value.toString();
}

QJsonValue Codec<QUuid>::encode(const QUuid& value)
{
    return QJsonValue(value.toString(QUuid::WithoutBraces).toUpper());
}

// QUuid::fromString answers malformed text with a null UUID, so the genuine nil UUID has to be
// recognised by its text. The length test refuses the form in braces, which has 38 characters.
QUuid Codec<QUuid>::decode(const QJsonValue& value)
{
    const QString text = Codec<QString>::decode(value);
    const QUuid uuid = QUuid::fromString(text);
    const bool isNilText = text == QStringLiteral("00000000-0000-0000-0000-000000000000");
    if (text.size() != 36 || (uuid.isNull() && !isNilText))
        throwDataCorrupted(QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    return uuid;
}

QJsonValue Codec<QUrl>::encode(const QUrl& value)
{
    if (!value.isValid() || value.isEmpty())
        throw EncodingError(QStringLiteral("Unable to encode an invalid URL."));
    return QJsonValue(value.toString(QUrl::FullyEncoded));
}

QUrl Codec<QUrl>::decode(const QJsonValue& value)
{
    const QString text = Codec<QString>::decode(value);
    // StrictMode rejects malformed text; the default TolerantMode would quietly repair it, for
    // example by turning a lone "%" into "%25".
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        throwDataCorrupted(QStringLiteral("Invalid URL string."));
    return url;
}

QJsonValue Codec<QDateTime>::encode(const QDateTime& value)
{
    const QDateTime utc = value.toUTC();
    const QDate date = utc.date();
    // The year is tested after conversion to UTC, since the shift can move a date near either
    // limit into another year. Four digits are all the text form has room for.
    if (!value.isValid() || date.year() < 1 || date.year() > 9999)
        throw EncodingError(QStringLiteral("Unable to encode a date outside the years 0001 to 9999."));
    const QTime time = utc.time();
    // Each field is padded with zeros to its fixed width, because decode() reads the fields by
    // position.
    return QJsonValue(QStringLiteral("%1-%2-%3T%4:%5:%6Z")
                          .arg(date.year(), 4, 10, QLatin1Char('0'))
                          .arg(date.month(), 2, 10, QLatin1Char('0'))
                          .arg(date.day(), 2, 10, QLatin1Char('0'))
                          .arg(time.hour(), 2, 10, QLatin1Char('0'))
                          .arg(time.minute(), 2, 10, QLatin1Char('0'))
                          .arg(time.second(), 2, 10, QLatin1Char('0')));
}

QDateTime Codec<QDateTime>::decode(const QJsonValue& value)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$"));
    const QString text = Codec<QString>::decode(value);
    if (!form.match(text).hasMatch())
        throwDataCorrupted(QStringLiteral("Expected date string to be ISO8601-formatted."));
    // The pattern fixes only digits and separators: 2023-02-30 and an hour of 25 both match it,
    // and are refused by the validity test below.
    const QDate date(text.left(4).toInt(), twoDigits(text, 5), twoDigits(text, 8));
    const QTime time(twoDigits(text, 11), twoDigits(text, 14), twoDigits(text, 17));
    if (!date.isValid() || !time.isValid())
        throwDataCorrupted(QStringLiteral("Expected date string to be ISO8601-formatted."));
    return QDateTime(date, time, Qt::UTC);
}

QJsonValue Codec<QByteArray>::encode(const QByteArray& value)
{
    return QJsonValue(QString::fromLatin1(value.toBase64()));
}

QByteArray Codec<QByteArray>::decode(const QJsonValue& value)
{
    const QString text = Codec<QString>::decode(value);
    // Looks at the original text because toLatin1() replaces characters it cannot represent, which
    // would hide them from the decoder.
    const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The length test enforces padding: "QQ==" reads as the single byte "A", while "QQ" is
    // refused.
    if (!latin1 || text.size() % 4 != 0 || !decoded)
        throwDataCorrupted(QStringLiteral("Encountered Data is not valid Base64."));
    return *std::move(decoded);
}

// Null gets its own error kind, apart from other wrong types. No key is known here, so the path is
// left to the enclosing underKey calls.
ObjectReader::ObjectReader(const QJsonValue& value)
{
    if (value.isNull())
        throw DecodingError(Kind::valueNotFound, QStringLiteral("Expected an object but found null instead."));
    if (!value.isObject())
        throwTypeMismatch("an object", value);
    m_object = value.toObject();
}

QJsonValue caseObject(QStringView name)
{
    QJsonObject outer;
    outer.insert(name, QJsonObject());
    return outer;
}

CaseReader::CaseReader(const QJsonValue& value, std::initializer_list<QStringView> caseNames)
{
    // Used only for its exceptions: a null or a non-object is refused before the keys are counted.
    ObjectReader check(value);
    const QJsonObject object = value.toObject();
    const QStringList keys = object.keys();
    // keys.front() is evaluated only when there is exactly one key, so an empty object never
    // reaches it.
    const auto found = keys.size() == 1 ? std::find(caseNames.begin(), caseNames.end(), keys.front()) : caseNames.end();
    if (found == caseNames.end())
        throw DecodingError(Kind::typeMismatch, QStringLiteral("Invalid number of keys found, expected one."));
    // The index follows the order of caseNames, so reordering that list at a call site changes
    // what its index() comparisons mean.
    m_index = static_cast<int>(found - caseNames.begin());
    m_name = keys.front();
    m_payload = object.value(m_name);
    // Checks the payload at once, under the case name, so a case whose value is null or not an
    // object fails here and not later in value().
    detail::underKey(m_name, [&] { ObjectReader payloadCheck(m_payload); });
}

QByteArray write(const QJsonValue& value)
{
    QByteArray out;
    // An exception from the walk discards the partial text, so callers get the whole text or none.
    appendValue(out, value);
    return out;
}

QJsonValue parse(const QByteArray& text)
{
    // Qt parses only objects and arrays at the top; the brackets let a lone
    // string or number through as well.
    if (!isStrictJson(text))
        throwDataCorrupted(QStringLiteral("The given data was not valid JSON."));
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']', &error);
    // The count catches what the brackets could otherwise let through: 1,2 would become an array
    // of two elements, and blank text an array of none.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        throwDataCorrupted(QStringLiteral("The given data was not valid JSON: %1.").arg(error.errorString()));
    return document.array().at(0);
}

} // namespace belvane::json
