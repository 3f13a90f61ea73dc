/*
 * Judges times in seconds with stateless functions. The three check functions return a German
 * refusal, or nullopt when the value is accepted; their tests run in order and the first one that
 * fails picks the message. The others give the buttons, the badge and the ring their answers.
 */
#include "BelvaneApp/controls/SelectionChecks.h"

#include "BelvaneCore/domain/TimeSelection.h"

#include <algorithm>
#include <cmath>

namespace belvane::selection_checks {

namespace {

// Taken from TimeSelection, so these rules move along with the domain type's limits.
constexpr double epsilon = TimeSelection::tolerance;
constexpr double minimum = TimeSelection::minimumDuration;
constexpr double maximum = TimeSelection::maximumDuration;

} // namespace

std::optional<QString> checkStart(double x, double end, Wording wording)
{
    if (x < -epsilon)
        return QStringLiteral("Der Start darf nicht negativ sein.");
    if (x > end - minimum + epsilon)
        return wording == Wording::full ? QStringLiteral("Der Start muss mindestens 1 Sekunde vor dem Ende liegen.")
                                        : QStringLiteral("Mindestens 1 Sekunde vor dem Ende.");
    return std::nullopt;
}

// The 30 s maximum is not tested here: with a start at 5 in a 60 s file, an end at 50 passes.
// checkDuration() and isWithinLimit() test it.
std::optional<QString> checkEnd(double x, double start, double sourceDuration, Wording wording)
{
    if (x < start + minimum - epsilon)
        return wording == Wording::full ? QStringLiteral("Das Ende muss mindestens 1 Sekunde nach dem Start liegen.")
                                        : QStringLiteral("Mindestens 1 Sekunde nach dem Start.");
    if (x > sourceDuration + epsilon)
        return wording == Wording::full ? QStringLiteral("Das Ende liegt hinter der Audiodatei.")
                                        : QStringLiteral("Außerhalb der Audiodatei.");
    return std::nullopt;
}

std::optional<QString> checkDuration(double x, double start, double sourceDuration)
{
    if (x < minimum - epsilon)
        return QStringLiteral("Die Dauer muss mindestens 1 Sekunde betragen.");
    // Comes before the file's length, so 31 s in a 20 s file is refused for the maximum.
    if (x > maximum + epsilon)
        return QStringLiteral("Ein Klingelton darf höchstens 30 Sekunden lang sein.");
    if (x > sourceDuration - start + epsilon)
        return QStringLiteral("Ab diesem Startpunkt ist die Datei zu kurz.");
    return std::nullopt;
}

bool presetFits(double length, double start, double sourceDuration)
{
    return length <= sourceDuration - start + epsilon;
}

bool presetIsCurrent(double length, double start, double end)
{
    // A length of 19.995 s counts as 20, since it is 0.005 off.
    return std::abs(end - start - length) < 0.01;
}

bool isWithinLimit(double duration)
{
    return duration - epsilon <= maximum;
}

double ringFraction(double duration, double maximumDuration)
{
    const double fraction = duration / maximumDuration;
    // NaN is caught first because std::min would pass it on. 15 of 30 gives 0.5, 45 of 30 is
    // capped at 1.
    if (std::isnan(fraction) || fraction < 0)
        return 0.0;
    return std::min(fraction, 1.0);
}

bool isUnchanged(double typed, double current)
{
    // Rounding to hundredths moves a value by up to 0.005: 12.3456 shown as 12.35 is 0.0044 off
    // and counts as unchanged.
    return std::abs(typed - current) <= 0.005 + epsilon;
}

} // namespace belvane::selection_checks
