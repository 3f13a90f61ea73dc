#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

#include <QString>

namespace belvane {

// The desktop's sound settings could not be started: none of the known
// programs is installed (program empty), or the one found would not start.
class SoundSettingsError : public BelvaneError {
public:
    explicit SoundSettingsError(QString program = {});

    const QString& program() const { return m_program; }
    QString description() const override;

private:
    QString m_program;
};

} // namespace belvane
