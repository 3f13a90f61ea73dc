/*
 * Builds a CaptureError through each factory in a table and compares its kind and its exact German
 * text, once as description() and once through what(). Separate tests read back the status and
 * text an error carries and catch one through the BelvaneError base. No sound server is needed,
 * since the PulseAudio header only supplies error codes. The texts are compared letter for letter,
 * so a change of wording has to be made here too.
 */
#include "BelvaneAudio/capture/CaptureError.h"

#include <pulse/def.h>

#include <gtest/gtest.h>

#include <vector>

namespace belvane {
namespace {

// One row of the table: the error as its factory made it, with the kind and the text expected from
// it. The name only labels a failure.
struct DescriptionCase {
    const char* name;
    CaptureError error;
    CaptureError::Kind kind;
    QString description;
};

// Two different server codes lead to this same text, which holds no error number, unlike the text
// for other codes.
const QString refusedConnection = QStringLiteral(
    "Der Soundserver hat die Verbindung abgelehnt. Starte den Soundserver oder melde dich als der Benutzer an, der ihn "
    "ausführt.");

TEST(CaptureError, EveryCaseHasItsGermanText)
{
    // Some rows test the edges of the inserted value. An empty text leaves the sentence ending in
    // a colon and a space, INT32_MIN is printed with all its digits although it has no positive
    // counterpart, and markup in a text is passed on unchanged.
    const std::vector<DescriptionCase> rows{
        {"writeFailed", CaptureError::audioWriteFailed(QStringLiteral("Datenträger voll")),
         CaptureError::Kind::audioWriteFailed,
         QStringLiteral("Ein Audiobuffer konnte nicht gespeichert werden: Datenträger voll")},
        {"writeFailedEmpty", CaptureError::audioWriteFailed({}), CaptureError::Kind::audioWriteFailed,
         QStringLiteral("Ein Audiobuffer konnte nicht gespeichert werden: ")},
        {"serverNegative", CaptureError::soundServer(-50), CaptureError::Kind::soundServer,
         QStringLiteral("PulseAudio hat die Aufnahme abgelehnt (Fehlercode -50).")},
        {"serverTimedOut", CaptureError::soundServer(PA_ERR_TIMEOUT), CaptureError::Kind::soundServer,
         QStringLiteral("PulseAudio hat die Aufnahme abgelehnt (Fehlercode 8).")},
        // A server that turns us away is told in words the user can act on.
        {"serverRefused", CaptureError::soundServer(PA_ERR_CONNECTIONREFUSED), CaptureError::Kind::soundServer,
         refusedConnection},
        {"serverAccessDenied", CaptureError::soundServer(PA_ERR_ACCESS), CaptureError::Kind::soundServer,
         refusedConnection},
        {"serverLargest", CaptureError::soundServer(INT32_MIN), CaptureError::Kind::soundServer,
         QStringLiteral("PulseAudio hat die Aufnahme abgelehnt (Fehlercode -2147483648).")},
        {"systemAudio", CaptureError::systemAudio(QStringLiteral("<b>x</b>")), CaptureError::Kind::systemAudio,
         QStringLiteral("Systemaudio konnte nicht aufgenommen werden: <b>x</b>")},
        {"alreadyRunning", CaptureError::alreadyRunning(), CaptureError::Kind::alreadyRunning,
         QStringLiteral("Es läuft bereits eine Aufnahme.")},
        {"notRunning", CaptureError::notRunning(), CaptureError::Kind::notRunning,
         QStringLiteral("Es läuft keine Aufnahme.")},
        {"deviceUnavailable", CaptureError::deviceUnavailable(), CaptureError::Kind::deviceUnavailable,
         QStringLiteral("Das gewählte Audioeingabegerät ist nicht mehr verfügbar.")},
        {"invalidFormat", CaptureError::invalidAudioFormat(), CaptureError::Kind::invalidAudioFormat,
         QStringLiteral("Das Eingabegerät liefert kein unterstütztes Audioformat.")},
        {"noAudio", CaptureError::noAudioCaptured(), CaptureError::Kind::noAudioCaptured,
         QStringLiteral("Es wurde kein hörbares Audiomaterial aufgezeichnet.")},
        {"permissionDenied", CaptureError::permissionDenied(), CaptureError::Kind::permissionDenied,
         QStringLiteral("Die benötigte Aufnahmefreigabe wurde nicht erteilt.")},
        {"pickerCancelled", CaptureError::pickerCancelled(), CaptureError::Kind::pickerCancelled,
         QStringLiteral("Die Systemaudio-Auswahl wurde abgebrochen.")},
        {"bufferCopy", CaptureError::bufferCopyFailed(), CaptureError::Kind::bufferCopyFailed,
         QStringLiteral("Ein Audiobuffer konnte nicht sicher übernommen werden.")},
        {"bufferOverflow", CaptureError::bufferOverflow(), CaptureError::Kind::bufferOverflow,
         QStringLiteral("Die Audioaufnahme konnte die eingehenden Buffer nicht verlustfrei verarbeiten.")},
    };
    for (const DescriptionCase& row : rows) {
        // The trace puts the row's name into a failure message, because all rows share the same
        // three checks.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.error.kind(), row.kind);
        EXPECT_EQ(row.error.description(), row.description);
        // what() gives bytes, so they are read back as UTF-8; the umlauts in these texts would
        // show any other encoding.
        EXPECT_EQ(QString::fromUtf8(row.error.what()), row.description);
    }
}

TEST(CaptureError, CarriesItsValues)
{
    EXPECT_EQ(CaptureError::soundServer(-50).status(), -50);
    EXPECT_EQ(CaptureError::audioWriteFailed(QStringLiteral("x")).text(), QStringLiteral("x"));
    // An error made without a status or text answers with 0 and an empty string, so both can be
    // read whatever the kind. A status of 0 therefore does not tell the kind.
    EXPECT_EQ(CaptureError::notRunning().status(), 0);
    EXPECT_TRUE(CaptureError::notRunning().text().isEmpty());
}

// Thrown as the shared error base, the text stays the same.
TEST(CaptureError, CaughtAsTheSharedBase)
{
    try {
        throw CaptureError::bufferOverflow();
    } catch (const BelvaneError& error) {
        // Catching by reference keeps the thrown object whole, so the base call still has to give
        // the text of the derived error.
        EXPECT_EQ(error.description(), CaptureError::bufferOverflow().description());
    }
}

} // namespace
} // namespace belvane
