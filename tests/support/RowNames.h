#pragma once

#include <ostream>

namespace belvane::test {

// Prints a table row by its name in the test's output ("where GetParam() =
// stereoWav"). A test file brings it to its rows with `using test::PrintTo;`
// in the rows' namespace, where the test framework looks for it.
template <typename Row>
    requires requires(const Row& row, std::ostream& out) { out << row.name; }
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

} // namespace belvane::test
