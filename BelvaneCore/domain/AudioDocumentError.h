#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

#include <QString>

namespace belvane {

// Why a file cannot be used as a document.
class AudioDocumentError : public BelvaneError {
public:
    enum class Kind { unsupportedFormat, unreadable, protectedContent, invalidDuration, symbolicLinkRejected, outsideUserSelection };

    explicit AudioDocumentError(Kind kind);
    // The extension as the file name carries it, without its dot.
    static AudioDocumentError unsupportedFormat(QString extension);

    Kind kind() const { return m_kind; }
    const QString& extension() const { return m_extension; }

    QString description() const override;
    bool operator==(const AudioDocumentError& other) const;

private:
    Kind m_kind = Kind::unreadable;
    QString m_extension;
};

} // namespace belvane
