/*
 * Turns a captured exception into text by rethrowing it and matching the program's own errors
 * before standard ones. A null pointer or any other thrown type gives a fixed sentence.
 */
#include "BelvaneApp/viewmodel/ErrorText.h"

#include "BelvaneCore/domain/BelvaneError.h"

namespace belvane {

QString errorDescription(std::exception_ptr error)
{
    const QString unknown = QStringLiteral("Ein unbekannter Fehler ist aufgetreten.");
    if (!error)
        return unknown;
    try {
        std::rethrow_exception(error);
    } catch (const BelvaneError& known) {
        return known.description();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return unknown;
    }
}

} // namespace belvane
