/*
 * Checks the text of one fixed moment from two functions: one takes a locale, the other takes none
 * and must give German whatever the default is. The C and POSIX locales, which name no language,
 * are expected to give German too.
 */
#include "BelvaneCore/domain/DateTimeText.h"

#include <gtest/gtest.h>

namespace belvane {
namespace {

const QDateTime when(QDate(2027, 1, 2), QTime(3, 5, 22));

TEST(DateTimeText, TheLocalesOwnFormsAndGermanWithoutALanguage)
{
    const struct {
        const char* name;
        QLocale locale;
        const char* expected;
    } rows[] = {
        {"C", QLocale::c(), "2. Jan. 2027, 03:05"},
        {"POSIX", QLocale(QStringLiteral("POSIX")), "2. Jan. 2027, 03:05"},
        {"German", QLocale(QLocale::German, QLocale::Germany), "2. Jan. 2027, 03:05"},
        {"Austrian", QLocale(QLocale::German, QLocale::Austria), "2. Jän. 2027, 03:05"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(abbreviatedDateTimeText(when, row.locale).toStdString(), row.expected) << row.name;
    // Only a difference is asserted for US English, so its exact wording stays free to change.
    EXPECT_NE(abbreviatedDateTimeText(when, QLocale(QLocale::English, QLocale::UnitedStates)),
              abbreviatedDateTimeText(when, QLocale::c()));
}

TEST(DateTimeText, GermanWhateverTheDefaultLocale)
{
    // Copies the default before the loop replaces it; otherwise later tests would run in French.
    const QLocale before;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French)}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(germanDateTimeText(when), QStringLiteral("2. Jan. 2027, 03:05")) << locale.name().toStdString();
    }
    QLocale::setDefault(before);
}

} // namespace
} // namespace belvane
