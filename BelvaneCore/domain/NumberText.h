#pragma once

#include <QString>

namespace belvane {

// A number as it stands inside a German message: the shortest text that reads
// back to exactly the same value, with ".0" after a whole number (10.0, 10.13,
// 1700000000.0, -0.0). Magnitudes from 1e-4 up to 2^53 are written without an
// exponent, others with one (1e-05, 1e+16); "nan", "inf" and "-inf" as such.
QString numberText(double value);
// The same for a 32-bit value, in the float's own shortest digits (0.1, not 0.100000001).
QString numberText(float value);

} // namespace belvane
