#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

#include <QString>

namespace belvane {

// A failure of the operating system or of FFmpeg, told in German. Both report
// English texts of their own; only the code number of theirs is shown, after a
// German wording of it.
class PlatformError : public BelvaneError {
public:
    enum class Source { system, ffmpeg };

    // An errno value from a file-system call.
    static PlatformError fromErrno(int errnum);
    // The same for a call on `path`, which the text names where it helps.
    static PlatformError fromErrno(int errnum, const QString& path);
    // An errno value from a system call of our own; `what` says in German
    // what failed.
    static PlatformError fromSystemCall(int errnum, const QString& what);
    // A negative libav* return; `what` says in German what failed.
    static PlatformError fromFfmpeg(int averror, const QString& what);
    // A source that is a pipe, a device or a folder, which a read could wait on for ever.
    static PlatformError notRegularFile();

    Source source() const { return m_source; }
    // The errno value, or the AVERROR code.
    int code() const { return m_code; }
    QString description() const override;

private:
    PlatformError(Source source, int code, QString text);

    Source m_source = Source::system;
    int m_code = 0;
    QString m_text;
};

// The German wording of an errno value, as used inside PlatformError.
QString germanErrnoText(int errnum);
// The German wording of a libav* error with its code: "Die Daten sind ungültig
// oder beschädigt (Fehlercode -1094995529)."
QString germanFfmpegText(int averror);

} // namespace belvane
