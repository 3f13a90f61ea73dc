/*
 * Builds what() afresh from description() on each call, keeping the bytes in the error itself.
 */
#include "BelvaneCore/domain/BelvaneError.h"

namespace belvane {

BelvaneError::~BelvaneError() = default;

const char* BelvaneError::what() const noexcept
{
    try {
        m_what = description().toUtf8();
        return m_what.constData();
    } catch (...) {
        // Needed because building the text can throw, for example when memory runs out, and what()
        // is noexcept.
        return "BelvaneError";
    }
}

} // namespace belvane
