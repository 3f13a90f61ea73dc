/*
 * Checks the rules of a selection of 1 to 30 seconds within a source. The validating constructor
 * and set() throw a TimeSelectionError, the moving and resizing edits clamp instead, and
 * unchecked() and JSON decoding take bounds as they are. Tests therefore use unchecked selections
 * to reach states the constructor refuses, and compare whole selections by their start, end and
 * source duration. The raw values of the boundary and step enums and the German error texts are
 * fixed here as well.
 */
#include "BelvaneCore/json/JsonRecord.h"
#include "BelvaneCore/domain/TimeSelection.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace belvane;
using Kind = TimeSelectionError::Kind;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Turns a throw into a value: the kind of the refusal, or nullopt when the call succeeds, so
// accepted and refused inputs fit in one table. Another exception type is not caught here and
// fails the test.
std::optional<Kind> refusalOf(const std::function<void()>& make)
{
    try {
        make();
    } catch (const TimeSelectionError& error) {
        return error.kind();
    }
    return std::nullopt;
}
} // namespace

TEST(TimeSelection, ValidatingConstructorChecksInItsOrder)
{
    // Several rows break two rules at once, and the reported kind shows which is checked first:
    // the source, then finiteness, bounds and length. For example, -0.5 to 0.3 is out of bounds
    // and only 0.8 s long, yet gives outOfBounds. The tolerance is a millionth of a second:
    // 0.9999995 lacks half of that and passes, 0.999998 lacks twice that and is refused.
    const struct {
        const char* name;
        double start, end, sourceDuration;
        std::optional<Kind> refusal;
    } rows[] = {
        { "just under a second, within tolerance", 0, 0.9999995, 10, {} },
        { "too short beyond tolerance", 0, 0.999998, 10, Kind::tooShort },
        { "just over 30 s, within tolerance", 0, 30.0000005, 40, {} },
        { "too long beyond tolerance", 0, 30.00001, 40, Kind::tooLong },
        { "bounds before length", -0.5, 0.3, 10, Kind::outOfBounds },
        { "end before start", 5, 2, 10, Kind::tooShort },
        { "end past the source before length", 0, 40, 35, Kind::outOfBounds },
        { "finiteness first", notANumber, 50, 10, Kind::nonFinite },
        { "infinite end", 0, inf, 10, Kind::nonFinite },
        { "source too short before the times", 0, 1, 0.5, Kind::sourceTooShort },
        { "source of unknown length", 0, 1, notANumber, Kind::sourceTooShort },
        { "endless source", 0, 1, inf, Kind::sourceTooShort },
        { "source of exactly a second", 0, 1, 1, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The object is a discarded temporary; only whether its construction throws matters.
        EXPECT_EQ(refusalOf([&] { TimeSelection(row.start, row.end, row.sourceDuration); }), row.refusal);
    }
}

// The length rule alone, as the exporter asks it of a selection it did not
// make: computed lengths a hair past a limit still count as on it.
TEST(TimeSelection, LengthRuleAllowsItsToleranceAndRefusesNotANumber)
{
    // Lengths are subtracted in the loop, so rounding counts: 0.999999 - 0 is exactly the limit
    // and passes, while 2.999999 - 2 comes out slightly below it in binary and is too short. A
    // length that is not a number is reported as too long and not as too short, so a caller must
    // ask both questions to refuse every bad length.
    const struct {
        const char* name;
        double start;
        double end;
        bool tooShort;
        bool tooLong;
    } rows[] = {
        { "one second", 0, 1, false, false },
        { "thirty seconds", 0, 30, false, false },
        { "30.000001 s, on the tolerance", 0, 30.000001, false, false },
        { "30.00001 s", 0, 30.00001, false, true },
        { "0.999999 s, on the tolerance", 0, 0.999999, false, false },
        { "2 to 2.999999, just below it", 2, 2.999999, true, false },
        { "not a number", 0, notANumber, false, true },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TimeSelection::isTooShort(row.end - row.start), row.tooShort) << row.name;
        EXPECT_EQ(TimeSelection::isTooLong(row.end - row.start), row.tooLong) << row.name;
    }
}

TEST(TimeSelection, RefusedSetLeavesTheBoundsAsTheyWere)
{
    // One pair per rule: not a number, before 0, half a second long, 35 s long within the 40 s
    // source, and past its end.
    const std::pair<double, double> refused[] = { { notANumber, 5 }, { -1, 5 }, { 4, 4.5 }, { 0, 35 }, { 0, 45 } };
    for (const auto& [start, end] : refused) {
        // Made afresh for each pair, so that bounds changed by one refused call can't affect the
        // next.
        TimeSelection selection(3, 7, 40);
        EXPECT_TRUE(refusalOf([&] { selection.set(start, end); }));
        EXPECT_EQ(selection.start(), 3);
        EXPECT_EQ(selection.end(), 7);
    }
    TimeSelection selection(3, 7, 40);
    selection.set(10, 12);
    EXPECT_EQ(selection, TimeSelection(10, 12, 40));
}

TEST(TimeSelection, InitialSelectsUpToThirtySeconds)
{
    // The end is the smaller of the source's length and 30: a 12 s source is selected whole, a 45
    // s one from 0 to 30.
    EXPECT_EQ(TimeSelection::initial(12), TimeSelection(0, 12, 12));
    EXPECT_EQ(TimeSelection::initial(45), TimeSelection(0, 30, 45));
    EXPECT_EQ(TimeSelection::initial(1), TimeSelection(0, 1, 1));
    EXPECT_EQ(refusalOf([] { TimeSelection::initial(0.8); }), Kind::sourceTooShort);
    EXPECT_EQ(refusalOf([] { TimeSelection::initial(notANumber); }), Kind::sourceTooShort);
}

TEST(TimeSelection, EditsClampInsteadOfThrowing)
{
    // The moved boundary wins and the other follows when the length would pass 30 s: moving the
    // start of 40 to 50 back to 5 would give 45 s, so the end becomes 35. Moving towards the other
    // boundary stops a second away: 49.5 becomes 49. The source's limits come before the
    // one-second minimum: with 24.5 to 25 in a 25 s source, the minimum would put the end at 25.5,
    // but it stays at 25. Only setDuration then moves the start, to 24.
    const struct {
        const char* name;
        TimeSelection selection;
        std::function<void(TimeSelection&)> edit;
        double start, end;
    } rows[] = {
        { "start back pulls the end", TimeSelection(40, 50, 100), [](auto& s) { s.moveStart(5); }, 5, 35 },
        { "start keeps a second to the end", TimeSelection(40, 50, 100), [](auto& s) { s.moveStart(49.5); }, 49, 50 },
        { "start not below 0", TimeSelection(40, 50, 100), [](auto& s) { s.moveStart(-3); }, 0, 30 },
        { "start of a selection ending inside the first second stays at 0", TimeSelection(0, 0.9999995, 10),
            [](auto& s) { s.moveStart(0.5); }, 0, 0.9999995 },
        { "start of an unchecked short selection stays at 0", TimeSelection::unchecked(0.2, 0.4, 10),
            [](auto& s) { s.moveStart(0.3); }, 0, 0.4 },
        { "end forward pulls the start", TimeSelection(10, 20, 100), [](auto& s) { s.moveEnd(60); }, 30, 60 },
        { "end keeps a second after the start", TimeSelection(10, 20, 100), [](auto& s) { s.moveEnd(10.2); }, 10, 11 },
        { "end not past the source", TimeSelection(10, 20, 100), [](auto& s) { s.moveEnd(500); }, 70, 100 },
        { "end bound by the source before the minimum", TimeSelection::unchecked(24.5, 25, 25),
            [](auto& s) { s.moveEnd(10); }, 24.5, 25 },
        { "length below a second", TimeSelection(10, 20, 25), [](auto& s) { s.setDuration(0.3); }, 10, 11 },
        { "length beyond the source", TimeSelection(10, 20, 25), [](auto& s) { s.setDuration(45); }, 10, 25 },
        { "length at the source's end moves the start", TimeSelection::unchecked(24.5, 25, 25),
            [](auto& s) { s.setDuration(0.5); }, 24, 25 },
        { "length above 30 s", TimeSelection(0, 5, 100), [](auto& s) { s.setDuration(31); }, 0, 30 },
        { "fine step on the start of a one-second selection", TimeSelection(0, 1, 10),
            [](auto& s) { s.nudge(SelectionBoundary::start, seconds(KeyboardStep::fine)); }, 0, 1 },
        { "coarse step back on the end of a one-second selection", TimeSelection(10, 11, 20),
            [](auto& s) { s.nudge(SelectionBoundary::end, -seconds(KeyboardStep::coarse)); }, 10, 11 },
        { "normal step forward on the end", TimeSelection(10, 11, 20),
            [](auto& s) { s.nudge(SelectionBoundary::end, seconds(KeyboardStep::normal)); }, 10, 11.1 },
    };
    // Copied because the edit changes the selection and the table is const.
    for (auto row : rows) {
        SCOPED_TRACE(row.name);
        row.edit(row.selection);
        EXPECT_EQ(row.selection.start(), row.start);
        EXPECT_EQ(row.selection.end(), row.end);
    }
}

TEST(TimeSelection, UncheckedCopiesReplaceOnlyTheBounds)
{
    // The end of 60 lies past the 25 s source and the length is 38 s, yet neither is refused;
    // giving the same numbers to the validating constructor is.
    const TimeSelection copy = TimeSelection(10, 20, 25).withUncheckedBounds(22, 60);
    EXPECT_EQ(copy, TimeSelection::unchecked(22, 60, 25));
    EXPECT_EQ(copy.duration(), 38);
    EXPECT_EQ(refusalOf([&] { TimeSelection(copy.start(), copy.end(), copy.sourceDuration()); }), Kind::outOfBounds);
}

TEST(TimeSelection, JsonIsReadWithoutAnyRule)
{
    // Keys are written in alphabetical order, not in the order of the constructor's arguments.
    EXPECT_EQ(json::encode(TimeSelection(10, 20.5, 100)), R"({"end":20.5,"sourceDuration":100,"start":10})");

    // An unknown key is ignored and a 45 s length is accepted, so a decoded selection may break
    // the length and bounds rules; code that needs them must check again.
    const TimeSelection long_ = json::decode<TimeSelection>(R"({"start":0,"end":45,"sourceDuration":50,"extra":true})");
    EXPECT_EQ(long_, TimeSelection::unchecked(0, 45, 50));
    EXPECT_EQ(long_.duration(), 45);
    EXPECT_EQ(json::decode<TimeSelection>(R"({"start":7,"end":2,"sourceDuration":0.5})"),
        TimeSelection::unchecked(7, 2, 0.5));

    // Skipping the rules doesn't loosen the format: a missing key or a number given as a string
    // still throws. Encoding throws for NaN, which JSON cannot express.
    EXPECT_THROW(json::decode<TimeSelection>(R"({"start":0,"end":45})"), json::DecodingError);
    EXPECT_THROW(json::decode<TimeSelection>(R"({"start":0,"end":"45","sourceDuration":50})"), json::DecodingError);
    EXPECT_THROW(json::encode(TimeSelection::unchecked(0, notANumber, 50)), json::EncodingError);
}

TEST(TimeSelection, EqualityIsNumeric)
{
    // Follows floating-point comparison rather than bits: 0.0 equals -0.0, and a selection holding
    // NaN is unequal even to itself, so it can't be found again by comparing.
    EXPECT_EQ(TimeSelection::unchecked(0.0, 5, 10), TimeSelection::unchecked(-0.0, 5, 10));
    const TimeSelection unknown = TimeSelection::unchecked(notANumber, 5, 10);
    EXPECT_NE(unknown, unknown);
}

TEST(SelectionBoundaryAndKeyboardStep, RawValuesAndJson)
{
    EXPECT_EQ(toRaw(SelectionBoundary::start), "start");
    EXPECT_EQ(fromRaw<SelectionBoundary>(u"end"), SelectionBoundary::end);
    EXPECT_EQ(fromRaw<SelectionBoundary>(u"End"), std::nullopt);
    EXPECT_EQ(json::decode<SelectionBoundary>("\"end\""), SelectionBoundary::end);
    EXPECT_THROW(json::decode<SelectionBoundary>("\"middle\""), json::DecodingError);

    // The rows also fix the order of allCases, since both are walked with one index.
    const struct {
        KeyboardStep step;
        const char* raw;
        double seconds;
    } rows[] = { { KeyboardStep::fine, "fine", 0.01 }, { KeyboardStep::normal, "normal", 0.1 },
        { KeyboardStep::coarse, "coarse", 1.0 } };
    // Must stop the test on a mismatch, as the loop indexes allCases by the table's size.
    ASSERT_EQ(allCases<KeyboardStep>().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(allCases<KeyboardStep>()[i], rows[i].step);
        EXPECT_EQ(seconds(rows[i].step), rows[i].seconds);
        EXPECT_EQ(json::encode(rows[i].step), QByteArray("\"") + rows[i].raw + "\"");
        EXPECT_EQ(json::decode<KeyboardStep>(json::encode(rows[i].step)), rows[i].step);
    }
    EXPECT_EQ(fromRaw<KeyboardStep>(u"Fine"), std::nullopt);
}

TEST(TimeSelectionError, DescribesEveryCaseInGerman)
{
    const std::pair<Kind, const char*> rows[] = {
        { Kind::sourceTooShort, "Die Quelle muss mindestens eine Sekunde lang sein." },
        { Kind::nonFinite, "Die Zeitangabe ist ungültig." },
        { Kind::outOfBounds, "Die Auswahl liegt außerhalb der Audiodatei." },
        { Kind::tooShort, "Der Ausschnitt muss mindestens eine Sekunde lang sein." },
        { Kind::tooLong, "Ein Klingelton darf höchstens 30 Sekunden lang sein." },
    };
    for (const auto& [kind, text] : rows)
        EXPECT_EQ(TimeSelectionError(kind).description(), QString::fromUtf8(text));
    // Equal errors must hash alike, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(TimeSelectionError(Kind::tooLong)), qHash(TimeSelectionError(Kind::tooLong)));
}
