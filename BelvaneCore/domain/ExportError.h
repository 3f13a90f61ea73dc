#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

#include <QString>

namespace belvane {

// Why an export failed. The two detail cases append the exporter's or the
// verifier's own text directly after the prefix's colon and blank.
class ExportError : public BelvaneError {
public:
    enum class Kind {
        encodingFailed,
        verificationFailed,
        selectionTooLong,
        selectionInvalid,
        destinationExtensionMismatch,
        symbolicLinkDestination,
        protectedSource,
        atomicMoveFailed,
    };

    explicit ExportError(Kind kind);
    static ExportError encodingFailed(QString detail);
    static ExportError verificationFailed(QString detail);

    Kind kind() const { return m_kind; }
    const QString& detail() const { return m_detail; }

    QString description() const override;
    bool operator==(const ExportError& other) const;

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace belvane
