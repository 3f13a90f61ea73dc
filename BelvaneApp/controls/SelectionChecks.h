#pragma once

#include <QString>

#include <optional>

namespace belvane {

// The checks of the typed start, end and length against the selection the
// fields were shown with (start S, end E, source length D), and the rules of
// the quick-length buttons and the limit badge. Every comparison allows the
// selection's own tolerance, so a value exactly on a limit is accepted even
// when binary fractions put E − 1 a hair below it.
namespace selection_checks {

// The wide row words its refusals in full; the narrow stack and the inspector
// in short.
enum class Wording { full, short_ };

std::optional<QString> checkStart(double x, double end, Wording wording);
std::optional<QString> checkEnd(double x, double start, double sourceDuration, Wording wording);
std::optional<QString> checkDuration(double x, double start, double sourceDuration);

// A quick length fits when the file goes on for at least that long after the start.
bool presetFits(double length, double start, double sourceDuration);
// The button of the selection's own length (within 0.01 s) is the current one.
bool presetIsCurrent(double length, double start, double end);
// The badge's test: the length is at most 30 s.
bool isWithinLimit(double duration);
// The ring's filled share of its circle, 0 to 1 (NaN reads 0).
double ringFraction(double duration, double maximumDuration);
// A commit this close to the current value is the user passing through the
// field, not an edit: tabbing must not round the selection to hundredths.
bool isUnchanged(double typed, double current);

} // namespace selection_checks

} // namespace belvane
