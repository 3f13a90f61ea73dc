/*
 * Checks the names and hashes of project operations and their blockers, and the availability value
 * that carries a blocker. An availability is either available, with no blocker, or blocked with
 * exactly the one it was built from. Several checks lean on the order and numeric values of the
 * enumerators, so inserting or moving one affects them.
 */
#include "BelvaneCore/domain/ProjectOperation.h"
#include "BelvaneCore/domain/ProjectOperationAvailability.h"
#include "BelvaneCore/domain/ProjectOperationBlocker.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <vector>

namespace belvane {
namespace {

// Raw values match the enumerator names except for exportAudio, which is stored as "export"; that
// word is a C++ keyword and cannot name an enumerator.
TEST(ProjectOperationTest, RawValuesAreTheCaseNamesAndExportStaysExport)
{
    const std::vector<std::pair<ProjectOperation, QString>> expected {
        { ProjectOperation::importFile, QStringLiteral("importFile") },
        { ProjectOperation::dropFile, QStringLiteral("dropFile") },
        { ProjectOperation::clearProject, QStringLiteral("clearProject") },
        { ProjectOperation::startRecording, QStringLiteral("startRecording") },
        { ProjectOperation::exportAudio, QStringLiteral("export") },
    };
    ASSERT_EQ(allCases<ProjectOperation>().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].second.toStdString());
        EXPECT_EQ(allCases<ProjectOperation>()[i], expected[i].first);
        EXPECT_EQ(toRaw(expected[i].first), expected[i].second);
        EXPECT_EQ(fromRaw<ProjectOperation>(expected[i].second), expected[i].first);
    }
}

// The enumerator name "exportAudio" is refused too, and a leading blank is not trimmed.
TEST(ProjectOperationTest, ConstructionFromRawIsExactAndCaseSensitive)
{
    for (const char16_t* raw : { u"exportAudio", u"Export", u"importfile", u"", u" export" }) {
        SCOPED_TRACE(QString::fromUtf16(raw).toStdString());
        EXPECT_EQ(fromRaw<ProjectOperation>(QStringView(raw)), std::nullopt);
    }
}

TEST(ProjectOperationTest, OperationsAndBlockersServeAsHashKeys)
{
    QSet<ProjectOperation> operations;
    for (ProjectOperation operation : allCases<ProjectOperation>())
        operations.insert(operation);
    EXPECT_EQ(operations.size(), 5);

    QHash<ProjectOperationBlocker, int> blockers;
    blockers.insert(ProjectOperationBlocker::noDocument, 0);
    blockers.insert(ProjectOperationBlocker::unexportedChanges, 6);
    EXPECT_EQ(blockers.value(ProjectOperationBlocker::unexportedChanges), 6);
    // A blocker hashes as its integer value with the same seed: unexportedChanges as 6, noDocument
    // as 0. The leading :: selects Qt's global overload for int.
    const size_t seed = 7;
    EXPECT_EQ(qHash(ProjectOperationBlocker::unexportedChanges, seed), ::qHash(6, seed));
    EXPECT_EQ(qHash(ProjectOperationBlocker::noDocument, seed), ::qHash(0, seed));
}

// Two blocked values are equal only if their blockers match.
TEST(ProjectOperationAvailabilityTest, EqualityComparesCaseAndBlocker)
{
    using A = ProjectOperationAvailability;
    const A exporting = A::blocked(ProjectOperationBlocker::exporting);
    EXPECT_EQ(exporting, A::blocked(ProjectOperationBlocker::exporting));
    EXPECT_NE(exporting, A::blocked(ProjectOperationBlocker::importing));
    EXPECT_NE(exporting, A::available());
    EXPECT_EQ(A::available(), A::available());
}

TEST(ProjectOperationAvailabilityTest, OnlyAvailableIsAvailable)
{
    using A = ProjectOperationAvailability;
    EXPECT_TRUE(A::available().isAvailable());
    EXPECT_EQ(A::available().blocker(), std::nullopt);
    // Walks the values 0 to 6, which relies on the blockers being numbered without gaps and
    // unexportedChanges being the last. A blocker added after it would not be visited.
    for (int i = 0; i <= static_cast<int>(ProjectOperationBlocker::unexportedChanges); ++i) {
        const auto blocker = static_cast<ProjectOperationBlocker>(i);
        SCOPED_TRACE(i);
        EXPECT_FALSE(A::blocked(blocker).isAvailable());
        EXPECT_EQ(A::blocked(blocker).blocker(), blocker);
    }
}

} // namespace
} // namespace belvane
