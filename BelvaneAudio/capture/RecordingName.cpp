/*
 * Builds a recording's display name by appending the locale's abbreviated date and time to the
 * prefix.
 */
#include "BelvaneAudio/capture/RecordingName.h"

#include "BelvaneCore/domain/DateTimeText.h"

namespace belvane::audio {

QString recordingDisplayName(const QString& prefix, const QDateTime& when, const QLocale& userLocale)
{
    return prefix + abbreviatedDateTimeText(when, userLocale);
}

} // namespace belvane::audio
