/*
 * Compares the display name of a recording made at one fixed moment under several locales. C and
 * POSIX must give the same German text as the German and Austrian locales.
 */
#include "BelvaneAudio/capture/RecordingName.h"

#include <gtest/gtest.h>

namespace belvane::audio {
namespace {

TEST(RecordingName, followsTheLocaleAndIsGermanUnderCOrPosix)
{
    // The 27 seconds do not show in the name, which ends in 12:33.
    const QDateTime when(QDate(2026, 12, 26), QTime(12, 33, 27));
    const struct {
        const char* name;
        QLocale locale;
        const char* expected;
    } rows[] = {
        {"C", QLocale::c(), "Aufnahme 26. Dez. 2026, 12:33"},
        {"POSIX", QLocale(QStringLiteral("POSIX")), "Aufnahme 26. Dez. 2026, 12:33"},
        {"German", QLocale(QLocale::German, QLocale::Germany), "Aufnahme 26. Dez. 2026, 12:33"},
        {"Austrian", QLocale(QLocale::German, QLocale::Austria), "Aufnahme 26. Dez. 2026, 12:33"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(recordingDisplayName(QStringLiteral("Aufnahme "), when, row.locale).toStdString(), row.expected)
            << row.name;
}

TEST(RecordingName, anotherLanguageKeepsItsOwnForms)
{
    const QDateTime when(QDate(2026, 12, 26), QTime(12, 33, 27));
    // Only the difference is checked, so the test stays green if the exact English date form
    // changes.
    EXPECT_NE(recordingDisplayName(QStringLiteral("Aufnahme "), when, QLocale(QLocale::English, QLocale::UnitedStates)),
              recordingDisplayName(QStringLiteral("Aufnahme "), when, QLocale::c()));
}

} // namespace
} // namespace belvane::audio
