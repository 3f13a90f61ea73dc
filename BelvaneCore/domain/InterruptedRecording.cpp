/*
 * Joins the stored reason and a fixed German sentence, whose leading blank separates the two, into
 * the error's text.
 */
#include "BelvaneCore/domain/InterruptedRecording.h"

#include <utility>

namespace belvane {

InterruptedRecording::InterruptedRecording(AudioDocument kept, QString reason)
    : m_kept(std::move(kept))
    , m_reason(std::move(reason))
{
}

QString InterruptedRecording::description() const
{
    return m_reason + QStringLiteral(" Die Aufnahme bis zum ersten Verlust wurde behalten.");
}

} // namespace belvane
