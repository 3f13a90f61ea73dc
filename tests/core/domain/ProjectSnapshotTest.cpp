/*
 * Checks project recovery files against three handwritten texts: one for a user's file, one for a
 * recording and one for a capture mix. Reading a text and writing it again must give the same
 * bytes, and userFile() builds the first one in code to check the field values. The tolerance and
 * refusal tests make their input by swapping one piece of these texts through replaced(). Errors
 * are checked by kind and by the path of keys leading to the damaged value.
 */
#include "BelvaneCore/json/JsonRecord.h"
#include "BelvaneCore/domain/ProjectSnapshot.h"

#include "tests/core/domain/TestValues.h"

#include <gtest/gtest.h>

#include <limits>

using namespace belvane;
using belvane::testing::utc;
using Kind = json::DecodingError::Kind;

namespace {

// Recovery files written by hand from the format's rules.
const QByteArray userFileSnapshot =
    R"({"displayName":"Sommer \/ Mix","exportConfiguration":{"bitRate":256000,"channelCount":2,)"
    R"("fadeInDuration":0.02,"fadeOutDuration":0.02,"fileType":"m4r","sampleRate":44100},"loopEnabled":false,)"
    R"("savedAt":"2024-05-01T12:34:56Z","schemaVersion":1,"selection":{"end":42.5,"sourceDuration":183.27,"start":12.5},)"
    R"("sourceBookmark":"AAEC\/\/79+\/8=","sourceDuration":183.27})";

// This one has a relative recording path in place of the bookmark, and neither absent value is
// written as null. Whole numbers such as the fade of 0 and the end of 30 are written without a
// fraction.
const QByteArray recordingSnapshot =
    R"({"displayName":"Aufnahme 01.05.24, 14:34","exportConfiguration":{"bitRate":256000,"channelCount":2,)"
    R"("fadeInDuration":0,"fadeOutDuration":0.5,"fileType":"m4a","sampleRate":44100},"loopEnabled":true,)"
    R"("savedAt":"2024-05-01T12:34:56Z","schemaVersion":1,"selection":{"end":30,"sourceDuration":61.004,"start":0},)"
    R"("sourceDuration":61.004,"temporaryRecordingRelativePath":"input-8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6.caf"})";

// The second source has no relativePath, which must read as an empty optional and stay absent when
// written. The gain is a float, yet it has to come out as 0.8 and not as the longer digits of its
// widened double.
const QByteArray captureMixSnapshot =
    R"({"captureMix":{"masterRelativePath":"mix\/master.caf","modeIdentifier":"dual","soloSourceIdentifier":"mic",)"
    R"("sources":[{"firstTimestamp":0.125,"gain":0.8,"isMuted":false,"relativePath":"mix\/mic.caf","sourceIdentifier":"mic"},)"
    R"({"firstTimestamp":0,"gain":1,"isMuted":true,"sourceIdentifier":"system"}]},"displayName":"Mix",)"
    R"("exportConfiguration":{"bitRate":256000,"channelCount":2,"fadeInDuration":0.02,"fadeOutDuration":0.02,)"
    R"("fileType":"m4r","sampleRate":44100},"loopEnabled":false,"savedAt":"2024-05-01T12:34:56Z","schemaVersion":1,)"
    R"("selection":{"end":10,"sourceDuration":20,"start":0},"sourceDuration":20,)"
    R"("temporaryRecordingRelativePath":"mix\/master.caf"})";

// Builds the value that userFileSnapshot describes; only the save time can be varied. The bookmark
// needs its explicit length of 8 because its first byte is zero and would end a C string at once.
// Its Base64 form is AAEC//79+/8=, which the file holds with escaped slashes.
ProjectSnapshot userFile(QDateTime savedAt = utc(2024, 5, 1, 12, 34, 56))
{
    return ProjectSnapshot(ProjectSnapshot::currentSchemaVersion, QByteArray("\x00\x01\x02\xff\xfe\xfd\xfb\xff", 8),
        std::nullopt, QStringLiteral("Sommer / Mix"), 183.27, TimeSelection(12.5, 42.5, 183.27),
        ExportConfiguration::standard(), false, std::nullopt, std::move(savedAt));
}

// Fails the test when the piece to replace is absent; otherwise a later edit to the texts could
// leave a row testing the unaltered file. Every occurrence is replaced, so the piece must be
// specific enough to hit only the intended spot.
QByteArray replaced(QByteArray text, const char* from, const char* to)
{
    EXPECT_TRUE(text.contains(from)) << from;
    return text.replace(from, to);
}

} // namespace

TEST(ProjectSnapshot, RecoveryFilesReadAndWriteByteForByte)
{
    for (const QByteArray& file : { userFileSnapshot, recordingSnapshot, captureMixSnapshot }) {
        // The first 40 characters already differ between the three files, so they serve as a
        // label.
        SCOPED_TRACE(file.left(40).toStdString());
        EXPECT_EQ(json::encode(json::decode<ProjectSnapshot>(file)), file);
    }
}

TEST(ProjectSnapshot, ReadsEveryFieldOfAUserFileSnapshot)
{
    EXPECT_EQ(json::decode<ProjectSnapshot>(userFileSnapshot), userFile());
    // Together with the line above, this ties the text to values built in code; a round trip alone
    // would miss two fields swapped in both reader and writer.
    EXPECT_EQ(json::encode(userFile()), userFileSnapshot);

    const ProjectSnapshot recording = json::decode<ProjectSnapshot>(recordingSnapshot);
    EXPECT_EQ(recording.sourceBookmark, std::nullopt);
    // The path is kept as plain relative text, exactly as stored.
    EXPECT_EQ(recording.temporaryRecordingRelativePath, "input-8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6.caf");
    EXPECT_EQ(recording.exportConfiguration,
        ExportConfiguration(ExportFileType::garageBand, 44100, 2, 256000, 0, 0.5));

    const ProjectSnapshot mixed = json::decode<ProjectSnapshot>(captureMixSnapshot);
    // The next check dereferences captureMix, so the test has to stop here if it is empty.
    ASSERT_TRUE(mixed.captureMix);
    EXPECT_EQ(*mixed.captureMix,
        CaptureMixRecoverySnapshot(QStringLiteral("dual"), QStringLiteral("mix/master.caf"),
            { CaptureMixRecoverySource(QStringLiteral("mic"), QStringLiteral("mix/mic.caf"), 0.125, 0.8f, false),
                CaptureMixRecoverySource(QStringLiteral("system"), std::nullopt, 0, 1, true) },
            QStringLiteral("mic")));
}

// Each of these files has either a bookmark or a recording path, never both, which makes eight
// keys. The capture mix file is left out because its captureMix object adds a ninth.
TEST(ProjectSnapshot, WrittenFilesHaveEightTopLevelKeys)
{
    for (const QByteArray& file : { userFileSnapshot, recordingSnapshot })
        EXPECT_EQ(json::parse(json::encode(json::decode<ProjectSnapshot>(file))).toObject().size(), 8);
}

// The time 12:34:56.789 is written as 12:34:56, cut off and not rounded up to 57. The value read
// back therefore differs from the precise one but equals userFile().
TEST(ProjectSnapshot, SavedAtLosesOnlyItsFractionOfASecond)
{
    const ProjectSnapshot precise = userFile(utc(2024, 5, 1, 12, 34, 56, 789));
    const ProjectSnapshot read = json::decode<ProjectSnapshot>(json::encode(precise));
    EXPECT_NE(read, precise);
    EXPECT_EQ(read, userFile());
}

// Reading does not judge whether values make sense: a selection that starts at 12.5 and ends at
// 2.5, one longer than 30 seconds, a negative fade and an unfamiliar schema version all load.
// Unknown keys are skipped, and slashes may come unescaped.
TEST(ProjectSnapshot, ReadsLenientlyWhatTheFormatAllows)
{
    const struct {
        const char* name;
        QByteArray file;
    } rows[] = {
        { "null bookmark", replaced(userFileSnapshot, R"("AAEC\/\/79+\/8=")", "null") },
        { "plain slashes", replaced(userFileSnapshot, R"(AAEC\/\/79+\/8=)", "AAEC//79+/8=") },
        { "unknown top-level key", replaced(userFileSnapshot, R"("loopEnabled")", R"("future":[1],"loopEnabled")") },
        { "start after end", replaced(userFileSnapshot, R"("end":42.5)", R"("end":2.5)") },
        { "45-second selection", replaced(userFileSnapshot, R"("end":42.5)", R"("end":57.5)") },
        { "another schema version", replaced(userFileSnapshot, R"("schemaVersion":1)", R"("schemaVersion":7)") },
        { "negative fade", replaced(userFileSnapshot, R"("fadeInDuration":0.02)", R"("fadeInDuration":-1)") },
        { "blanks and line breaks", replaced(userFileSnapshot, R"({"displayName":)", "{\n  \"displayName\" : ") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NO_THROW((void)json::decode<ProjectSnapshot>(row.file));
    }
    // These checks pick rows by position, so the table's order matters: 0 is the null bookmark, 1
    // the plain slashes, 4 the long selection and 5 the schema version. Moving the end to 57.5
    // with the start at 12.5 gives the duration of 45.
    EXPECT_EQ(json::decode<ProjectSnapshot>(rows[0].file).sourceBookmark, std::nullopt);
    EXPECT_EQ(json::decode<ProjectSnapshot>(rows[1].file), userFile());
    EXPECT_EQ(json::decode<ProjectSnapshot>(rows[4].file).selection.duration(), 45);
    EXPECT_EQ(json::decode<ProjectSnapshot>(rows[5].file).schemaVersion, 7);
}

// Cutting off the last brace makes the text unparsable, so that error has an empty path. Other
// rows name the keys from the outside in, with array positions as text counted from zero: the
// missing gain belongs to the second source, hence "1".
TEST(ProjectSnapshot, RefusesFilesThatBreakTheFormat)
{
    const struct {
        const char* name;
        QByteArray file;
        Kind kind;
        QStringList path;
    } rows[] = {
        { "not JSON", userFileSnapshot.chopped(1), Kind::dataCorrupted, {} },
        { "fade-out missing", replaced(userFileSnapshot, R"("fadeOutDuration":0.02,)", ""), Kind::keyNotFound,
            { "exportConfiguration", "fadeOutDuration" } },
        { "file type of an input format", replaced(userFileSnapshot, R"("m4r")", R"("mp3")"), Kind::dataCorrupted,
            { "exportConfiguration", "fileType" } },
        { "date without time", replaced(userFileSnapshot, "2024-05-01T12:34:56Z", "2024-05-01"), Kind::dataCorrupted,
            { "savedAt" } },
        { "bookmark not Base64", replaced(userFileSnapshot, R"(AAEC\/\/79+\/8=)", "not base64!"), Kind::dataCorrupted,
            { "sourceBookmark" } },
        { "loop switch as number", replaced(userFileSnapshot, R"("loopEnabled":false)", R"("loopEnabled":0)"),
            Kind::typeMismatch, { "loopEnabled" } },
        { "null display name", replaced(userFileSnapshot, R"("Sommer \/ Mix")", "null"), Kind::valueNotFound,
            { "displayName" } },
        { "schema version with fraction", replaced(userFileSnapshot, R"("schemaVersion":1)", R"("schemaVersion":1.5)"),
            Kind::typeMismatch, { "schemaVersion" } },
        { "selection as array", replaced(userFileSnapshot, R"({"end":42.5,"sourceDuration":183.27,"start":12.5})", "[]"),
            Kind::typeMismatch, { "selection" } },
        { "capture mix source without gain", replaced(captureMixSnapshot, R"("gain":1,)", ""), Kind::keyNotFound,
            { "captureMix", "sources", "1", "gain" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            (void)json::decode<ProjectSnapshot>(row.file);
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodingError& error) {
            // Kind and path are checked separately, so a failure shows whether the wrong error
            // arose or the right one in the wrong place.
            EXPECT_EQ(error.kind(), row.kind);
            EXPECT_EQ(error.codingPath(), row.path);
        }
    }
}

// JSON has no form for NaN or infinity, so writing must throw instead of storing something that
// cannot be read back as the same number.
TEST(ProjectSnapshot, RefusesToWriteNumbersJsonCannotHold)
{
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    ProjectSnapshot badDuration = userFile();
    badDuration.sourceDuration = notANumber;
    ProjectSnapshot badSelection = userFile();
    // The infinite end has to reach the writer unchanged for the error to name it, which is why
    // the bounds are set through the unchecked route.
    badSelection.selection = badSelection.selection.withUncheckedBounds(0, inf);
    ProjectSnapshot badFade = userFile();
    // Assigned to the field directly, because the configuration's constructor would clamp some bad
    // fades away.
    badFade.exportConfiguration.fadeOutDuration = -inf;
    // Starts from the capture mix file, since userFile() has no captureMix to dereference. The NaN
    // here is a float, so the check must hold for that type as well as for double.
    ProjectSnapshot badGain = json::decode<ProjectSnapshot>(captureMixSnapshot);
    badGain.captureMix->sources[0].gain = std::numeric_limits<float>::quiet_NaN();

    const struct {
        const char* name;
        ProjectSnapshot snapshot;
        QStringList path;
    } rows[] = {
        { "source duration", badDuration, { "sourceDuration" } },
        { "selection end", badSelection, { "selection", "end" } },
        { "fade-out", badFade, { "exportConfiguration", "fadeOutDuration" } },
        { "capture mix gain", badGain, { "captureMix", "sources", "0", "gain" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            (void)json::encode(row.snapshot);
            ADD_FAILURE() << "written";
        } catch (const json::EncodingError& error) {
            // The path must lead to the exact number, through nested objects and the array
            // position "0" of the first source.
            EXPECT_EQ(error.codingPath(), row.path);
        }
    }
}
