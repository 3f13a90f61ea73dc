#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

#include <QString>
#include <QStringList>

namespace belvane::json {

// A JSON text or value that does not hold the expected record. The coding path
// names the keys (and array indices) from the outermost object down to the
// offending value; debugDescription() says what was wrong, in English, for
// tests and diagnostics. Only the German description() is ever shown.
class DecodingError : public BelvaneError {
public:
    enum class Kind { typeMismatch, keyNotFound, valueNotFound, dataCorrupted };

    DecodingError(Kind kind, QString debugDescription, QStringList codingPath = {});

    Kind kind() const { return m_kind; }
    const QStringList& codingPath() const { return m_codingPath; }
    const QString& debugDescription() const { return m_debugDescription; }
    // Called while the error travels outwards through the enclosing objects.
    void prependPath(const QString& component) { m_codingPath.prepend(component); }

    QString description() const override;
    bool operator==(const DecodingError& other) const;

private:
    Kind m_kind = Kind::dataCorrupted;
    QString m_debugDescription;
    QStringList m_codingPath;
};

// A value that JSON cannot hold (a NaN or an infinity, an invalid date). Raised
// while the value tree is built, so nothing has been written when it is thrown.
class EncodingError : public BelvaneError {
public:
    explicit EncodingError(QString debugDescription, QStringList codingPath = {});

    const QStringList& codingPath() const { return m_codingPath; }
    const QString& debugDescription() const { return m_debugDescription; }
    void prependPath(const QString& component) { m_codingPath.prepend(component); }

    QString description() const override;
    bool operator==(const EncodingError& other) const;

private:
    QString m_debugDescription;
    QStringList m_codingPath;
};

} // namespace belvane::json
