/*
 * Pins the JSON layer from both directions: the text that write() gives for values built by Codec
 * encoders, and what parse() and the Codec decoders accept or refuse. Larger groups of cases are
 * tables run in a loop, where SCOPED_TRACE or a streamed name tells which row failed. Refusals go
 * through decodingErrorOf, which turns an expected throw into a value whose kind and coding path
 * can be compared. ObjectReader and CaseReader sit on top of the decoders and are tested for the
 * path they add to an error.
 */
#include "BelvaneCore/json/JsonRecord.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

using namespace belvane;
using namespace belvane::json;
using Kind = DecodingError::Kind;

namespace {

QJsonValue parseValue(const char* text)
{
    return parse(text);
}

// Hides the target type behind one function signature, so that rows for different types fit into
// the same table. The decoded value is dropped because these rows only ask whether decoding
// throws.
template <class T>
std::function<void(const QJsonValue&)> decodes()
{
    return [](const QJsonValue& v) { (void)Codec<T>::decode(v); };
}

// Runs f and hands back the DecodingError it threw. Other exception types are not caught here, so
// they leave the test as an unexpected exception and it fails.
template <class F>
DecodingError decodingErrorOf(F&& f)
{
    try {
        f();
    } catch (const DecodingError& error) {
        return error;
    }
    // FAIL() cannot be used in a function that returns a value, so the failure is recorded and a
    // placeholder returned. A caller that expects dataCorrupted therefore still fails, although
    // the placeholder has that kind.
    ADD_FAILURE() << "no decoding error";
    return DecodingError(Kind::dataCorrupted, {});
}

} // namespace

TEST(JsonWriter, WritesCanonicalCompactText)
{
    // Keys go in unsorted on purpose. The text must list them in code unit order at both levels,
    // which puts "Upper" before "nested" and "path" because capitals sort before small letters.
    QJsonObject inner;
    inner.insert(u"zeta", 1);
    inner.insert(u"alpha", QJsonArray { true, false, QJsonValue() });
    QJsonObject outer;
    outer.insert(u"path", QStringLiteral("a/b\"c\\d\n\x01é"));
    outer.insert(u"nested", inner);
    outer.insert(u"Upper", 0);
    EXPECT_EQ(write(outer),
        QByteArray(R"({"Upper":0,"nested":{"alpha":[true,false,null],"zeta":1},"path":"a\/b\"c\\d\n\u0001)") + "\xc3\xa9\"}");
}

TEST(JsonWriter, WritesNumbersInTheirShortestExactForm)
{
    // 9007199254740993 is 2^53 + 1, which no double can hold, so a detour through double would
    // print a neighbouring number. The float rows need the digits of the float itself: 0.1f
    // widened to double would come out as 0.10000000149011612 instead of 0.1.
    const struct {
        const char* name;
        QJsonValue value;
        QByteArray text;
    } rows[] = {
        { "whole double has no fraction", Codec<double>::encode(44100.0), "44100" },
        { "short fraction", Codec<double>::encode(0.02), "0.02" },
        { "sum keeps every digit", Codec<double>::encode(0.1 + 0.2), "0.30000000000000004" },
        { "negative", Codec<double>::encode(-0.5), "-0.5" },
        { "large integer stays exact", Codec<std::int64_t>::encode(9007199254740993), "9007199254740993" },
        { "smallest int64", Codec<std::int64_t>::encode(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808" },
        { "float in its own digits", Codec<float>::encode(0.1f), "0.1" },
        { "float third", Codec<float>::encode(1.0f / 3.0f), "0.33333334" },
        { "largest float", Codec<float>::encode(FLT_MAX), "3.4028235e+38" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(write(QJsonArray { row.value }), "[" + row.text + "]");
    }
}

TEST(JsonWriter, NumbersReadBackExactly)
{
    // The values cover the edges of double: 5e-324 is the smallest positive one and DBL_MAX the
    // largest. The comparison is exact, so a single lost digit in the text fails the test.
    const double doubles[] = { 0.1 + 0.2, 1e-300, 5e-324, DBL_MAX, -123456.789, 1e21 };
    // Taking off the first and last character removes the array brackets, so "[1e+21]" is parsed
    // again as the bare number 1e+21.
    for (const double d : doubles)
        EXPECT_EQ(Codec<double>::decode(parseValue(write(QJsonArray { Codec<double>::encode(d) }).mid(1).chopped(1))), d);
    // FLT_MAX is written as 3.4028235e+38, which as a double lies slightly above FLT_MAX. The
    // decoder has to round to float before it judges the range, or the largest float could not be
    // read back.
    const float floats[] = { 0.1f, 1.0f / 3.0f, FLT_MAX, FLT_TRUE_MIN, 16777216.0f, -0.75f };
    for (const float f : floats)
        EXPECT_EQ(Codec<float>::decode(parseValue(write(QJsonArray { Codec<float>::encode(f) }).mid(1).chopped(1))), f);
}

TEST(JsonWriter, RefusesNonFiniteNumbersBeforeWriting)
{
    const double nonFinite[] = { std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
    for (const double d : nonFinite) {
        EXPECT_THROW(Codec<double>::encode(d), EncodingError);
        // The cast keeps NaN and both infinities as they are, so the float encoder meets the same
        // three cases.
        EXPECT_THROW(Codec<float>::encode(static_cast<float>(d)), EncodingError);
        // A tree built by hand is refused too, with the place of the value.
        QJsonObject object;
        // QJsonValue takes the double directly, without passing the Codec check, so here write()
        // itself has to find the bad number inside the tree.
        object.insert(u"list", QJsonArray { 1, QJsonValue(d) });
        try {
            (void)write(object);
            ADD_FAILURE() << "written";
        } catch (const EncodingError& error) {
            // The path runs from the outside in and gives array positions as decimal text: the
            // second element of "list" has index 1.
            EXPECT_EQ(error.codingPath(), QStringList({ "list", "1" }));
        }
    }
}

TEST(JsonWriter, WritesUuidsUpperCaseAndDatesInUtcToTheSecond)
{
    // The id is read from small letters, so the capitals expected below can only come from the
    // encoder.
    const QUuid id = QUuid::fromString(u"8f0c2a7e-1b3d-4c5e-9f60-a1b2c3d4e5f6");
    EXPECT_EQ(Codec<QUuid>::encode(id).toString(), "8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6");
    // 14:34:56.999 at two hours ahead of UTC is 12:34:56.999 in UTC. The milliseconds are cut off
    // and not rounded, so the text ends in 56 and not in 57.
    const QDateTime local(QDate(2024, 5, 1), QTime(14, 34, 56, 999), QTimeZone(2 * 3600));
    EXPECT_EQ(Codec<QDateTime>::encode(local).toString(), "2024-05-01T12:34:56Z");
    // A default QDateTime is invalid and stands for no instant, so there is no text that could be
    // written for it.
    EXPECT_THROW(Codec<QDateTime>::encode(QDateTime()), EncodingError);
    // The bytes ff ff fe split into the six-bit groups 63, 63, 63 and 62, which Base64 spells
    // "///+". The writer then escapes each slash like in other strings.
    EXPECT_EQ(write(Codec<QByteArray>::encode(QByteArray("\xff\xff\xfe", 3))), "\"\\/\\/\\/+\"");
}

TEST(JsonReader, ReadsEveryBasicTypeStrictly)
{
    // An empty error means that the row must decode. The wrong JSON type, or a fraction where an
    // integer is wanted, is a typeMismatch; the right type with a value that does not fit or is
    // malformed is dataCorrupted. So 2.5 is a mismatch for an integer, whereas
    // 9223372036854775808, one above the int64 maximum, is corrupted data. An integer may be
    // spelled 1e3.
    const struct {
        const char* name;
        const char* json;
        std::function<void(const QJsonValue&)> decode;
        std::optional<Kind> error;
    } rows[] = {
        { "integer", "42", decodes<std::int64_t>(), {} },
        { "integer written with exponent", "1e3", decodes<std::int64_t>(), {} },
        { "integer with a fraction", "2.5", decodes<std::int64_t>(), Kind::typeMismatch },
        { "integer beyond int64", "9223372036854775808", decodes<std::int64_t>(), Kind::dataCorrupted },
        { "integer from a string", "\"4\"", decodes<std::int64_t>(), Kind::typeMismatch },
        { "largest u32", "4294967295", decodes<std::uint32_t>(), {} },
        { "negative u32", "-1", decodes<std::uint32_t>(), Kind::dataCorrupted },
        { "u32 overflow", "4294967296", decodes<std::uint32_t>(), Kind::dataCorrupted },
        { "bool from a number", "0", decodes<bool>(), Kind::typeMismatch },
        { "double from a string", "\"1.5\"", decodes<double>(), Kind::typeMismatch },
        { "float beyond its range", "1e39", decodes<float>(), Kind::dataCorrupted },
        { "string from a number", "5", decodes<QString>(), Kind::typeMismatch },
        { "uuid in lower case", "\"8f0c2a7e-1b3d-4c5e-9f60-a1b2c3d4e5f6\"", decodes<QUuid>(), {} },
        { "uuid in braces", "\"{8f0c2a7e-1b3d-4c5e-9f60-a1b2c3d4e5f6}\"", decodes<QUuid>(), Kind::dataCorrupted },
        { "uuid nonsense", "\"not-a-uuid\"", decodes<QUuid>(), Kind::dataCorrupted },
        { "url", "\"file:\\/\\/\\/home\\/u\\/a%20b.mp3\"", decodes<QUrl>(), {} },
        { "empty url", "\"\"", decodes<QUrl>(), Kind::dataCorrupted },
        { "date", "\"2024-05-01T12:34:56Z\"", decodes<QDateTime>(), {} },
        { "date without time", "\"2024-05-01\"", decodes<QDateTime>(), Kind::dataCorrupted },
        { "date with fraction", "\"2024-05-01T12:34:56.5Z\"", decodes<QDateTime>(), Kind::dataCorrupted },
        { "date with offset", "\"2024-05-01T12:34:56+02:00\"", decodes<QDateTime>(), Kind::dataCorrupted },
        { "date with blank", "\"2024-05-01 12:34:56Z\"", decodes<QDateTime>(), Kind::dataCorrupted },
        { "impossible day", "\"2024-02-30T00:00:00Z\"", decodes<QDateTime>(), Kind::dataCorrupted },
        { "date as number", "1714566896", decodes<QDateTime>(), Kind::typeMismatch },
        { "base64", "\"Zm9v\"", decodes<QByteArray>(), {} },
        { "base64 padded", "\"Zg==\"", decodes<QByteArray>(), {} },
        { "base64 without padding", "\"Zg\"", decodes<QByteArray>(), Kind::dataCorrupted },
        { "base64 padding inside", "\"AA=A\"", decodes<QByteArray>(), Kind::dataCorrupted },
        { "base64 with blank", "\"Zm9v Zm9v\"", decodes<QByteArray>(), Kind::dataCorrupted },
        { "base64 with foreign letter", "\"Zm9\u00e4\"", decodes<QByteArray>(), Kind::dataCorrupted },
        { "array from an object", "{}", decodes<std::vector<bool>>(), Kind::typeMismatch },
        { "null inside an array", "[true,null]", decodes<std::vector<bool>>(), Kind::valueNotFound },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Parsing stays outside decodingErrorOf. A syntax error in a row's text then fails the
        // test instead of passing for the dataCorrupted that the decoder is expected to throw.
        const QJsonValue value = parseValue(row.json);
        if (!row.error) {
            EXPECT_NO_THROW(row.decode(value));
            continue;
        }
        EXPECT_EQ(decodingErrorOf([&] { row.decode(value); }).kind(), *row.error);
    }
}

TEST(JsonReader, ReadsDatesAsUtcInstantsAndBytesExactly)
{
    // QDateTime compares instants, so this checks that the Z was read as UTC and not as local
    // time.
    EXPECT_EQ(Codec<QDateTime>::decode(QStringLiteral("2024-05-01T12:34:56Z")),
        QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56), QTimeZone::utc()));
    // Reverses the Base64 case of the writer. The slashes carry no backslashes because the value
    // is built directly and never passes through JSON text.
    EXPECT_EQ(Codec<QByteArray>::decode(QStringLiteral("///+")), QByteArray("\xff\xff\xfe", 3));
    EXPECT_EQ(Codec<QUrl>::decode(parseValue("\"file:\\/\\/\\/home\\/u\\/a%20b.mp3\"")), QUrl::fromLocalFile("/home/u/a b.mp3"));
}

TEST(JsonReader, ReportsMissingNullAndMistypedFieldsWithTheirPath)
{
    const QJsonValue value = parseValue(R"({"name":"x","empty":null,"levels":[0.5,"loud"],"extra":1})");
    // "empty" is present but null, while "missing" is not there at all. An optional read treats
    // both as absent; a required read tells them apart as valueNotFound and keyNotFound.
    const ObjectReader reader(value);
    EXPECT_EQ(reader.required<QString>(u"name"), "x");
    EXPECT_EQ(reader.optional<QString>(u"empty"), std::nullopt);
    EXPECT_EQ(reader.optional<QString>(u"missing"), std::nullopt);

    // A list adds the index to the path: "loud" is the second element of "levels", giving levels,
    // 1. The last row shows that an optional read forgives absence but not a wrong type.
    const struct {
        const char* name;
        std::function<void()> read;
        Kind kind;
        QStringList path;
    } rows[] = {
        { "missing key", [&] { (void)reader.required<QString>(u"missing"); }, Kind::keyNotFound, { "missing" } },
        { "null value", [&] { (void)reader.required<QString>(u"empty"); }, Kind::valueNotFound, { "empty" } },
        { "wrong type", [&] { (void)reader.required<bool>(u"name"); }, Kind::typeMismatch, { "name" } },
        { "wrong type inside a list", [&] { (void)reader.required<std::vector<float>>(u"levels"); }, Kind::typeMismatch,
            { "levels", "1" } },
        { "present optional of the wrong type", [&] { (void)reader.optional<double>(u"name"); }, Kind::typeMismatch,
            { "name" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const DecodingError error = decodingErrorOf(row.read);
        EXPECT_EQ(error.kind(), row.kind);
        EXPECT_EQ(error.codingPath(), row.path);
    }
    // The reader already refuses a value that is not an object when it is constructed, before a
    // field is asked for.
    EXPECT_EQ(decodingErrorOf([] { ObjectReader reader(QJsonValue(3)); }).kind(), Kind::typeMismatch);
}

TEST(JsonReader, OneKeyObjectsNeedExactlyOneCaseKey)
{
    // The index is the position of the found key in the list given to CaseReader, so 0 is "plain"
    // and 1 is "carrying". Only the second case reads a value, which is stored under "_0"; extra
    // content in "plain" is never looked at.
    const auto read = [](const char* json) {
        const CaseReader reader(parseValue(json), { u"plain", u"carrying" });
        return reader.index() == 0 ? QString() : reader.value<QString>();
    };
    EXPECT_EQ(read(R"({"plain":{}})"), QString());
    EXPECT_EQ(read(R"({"plain":{"ignored":1}})"), QString());
    EXPECT_EQ(read(R"({"carrying":{"_0":"x"}})"), "x");

    // No key, two known keys and a single unknown key are all refused with the same kind and
    // message.
    const char* refused[] = {
        "{}",
        R"({"plain":{},"carrying":{"_0":"x"}})",
        R"({"unknown":{}})",
    };
    for (const char* json : refused) {
        SCOPED_TRACE(json);
        const DecodingError error = decodingErrorOf([&] { read(json); });
        EXPECT_EQ(error.kind(), Kind::typeMismatch);
        EXPECT_EQ(error.debugDescription(), "Invalid number of keys found, expected one.");
    }

    // The path names the case key first and then the absent "_0" inside it.
    const DecodingError missingValue = decodingErrorOf([&] { read(R"({"carrying":{}})"); });
    EXPECT_EQ(missingValue.kind(), Kind::keyNotFound);
    EXPECT_EQ(missingValue.codingPath(), QStringList({ "carrying", "_0" }));
    // A case without a value still needs an object as its content, so the 5 is reported under
    // "plain".
    const DecodingError notAnObject = decodingErrorOf([&] { read(R"({"plain":5})"); });
    EXPECT_EQ(notAnObject.kind(), Kind::typeMismatch);
    EXPECT_EQ(notAnObject.codingPath(), QStringList({ "plain" }));
}

TEST(JsonReader, TextThatIsNotJsonIsDataCorrupted)
{
    // Backslashes count for the C++ compiler first: \t and \n put real control characters into the
    // JSON strings, while \\x41 reaches the parser as the escape \x41, which JSON does not have.
    const struct {
        const char* name;
        const char* text;
    } rows[] = {
        { "cut off", "{\"a\":" },
        { "NaN", "{\"a\":NaN}" },
        { "two values", "1,2" },
        { "empty", "" },
        { "raw tab in a string", "\"a\tb\"" },
        { "raw line feed in a string", "{\"a\":\"x\ny\"}" },
        { "invalid escape", "\"\\x41\"" },
        { "short unicode escape", "\"\\u41\"" },
        { "trailing point", "10." },
        { "leading point", ".5" },
        { "leading zero", "01" },
        { "plus sign", "+1" },
        { "bare exponent", "1e" },
        { "trailing comma", "[1,]" },
        { "single quotes", "'a'" },
    };
    // Here the syntax error is the thing under test, so parse() runs inside decodingErrorOf.
    for (const auto& row : rows)
        EXPECT_EQ(decodingErrorOf([&] { (void)parse(row.text); }).kind(), Kind::dataCorrupted) << row.name;
}

TEST(JsonReader, ReadsStrictJsonAsQtDoes)
{
    // Blanks around tokens and a closing CR LF are allowed, and -0.5e+3 has to come out as -500.
    EXPECT_EQ(parse(" {\"a\" : [ -0.5e+3 , \"\\u00e4\\n\\\"\" , true , null ] }\r\n"),
              QJsonValue(QJsonObject{{"a", QJsonArray{-500.0, QStringLiteral("\u00e4\n\""), true, QJsonValue()}}}));
    // A bare number or string is a complete document; no enclosing object or array is needed.
    EXPECT_EQ(parse("0"), QJsonValue(0.0));
    EXPECT_EQ(parse("\"\\/\""), QJsonValue(QStringLiteral("/")));
}

TEST(JsonErrors, DescribeThemselvesInGerman)
{
    // The description is a fixed sentence for the user. The "x" handed to the constructor must not
    // show up in it.
    EXPECT_EQ(DecodingError(Kind::keyNotFound, QStringLiteral("x")).description(),
        "Die Daten konnten nicht gelesen werden, da sie nicht das korrekte Format haben.");
    EXPECT_EQ(EncodingError(QStringLiteral("x")).description(),
        "Die Daten konnten nicht geschrieben werden, da sie einen ungültigen Wert enthalten.");
}
