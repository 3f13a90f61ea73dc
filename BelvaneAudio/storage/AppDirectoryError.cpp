/*
 * Turns the kind of a path refusal into the German text that describes it.
 */
#include "BelvaneAudio/storage/AppDirectoryError.h"

namespace belvane {

QString AppDirectoryError::description() const
{
    switch (m_kind) {
    case Kind::unsafePath:
        return QStringLiteral("Ein temporärer Pfad liegt außerhalb des App-Containers.");
    }
    return {};
}

} // namespace belvane
