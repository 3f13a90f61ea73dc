#pragma once

#include <QString>

#include <exception>

namespace belvane {

// The German text of a failure as the user sees it: the description of the
// system's own errors, the UTF-8 text of any other standard exception.
QString errorDescription(std::exception_ptr error);

} // namespace belvane
