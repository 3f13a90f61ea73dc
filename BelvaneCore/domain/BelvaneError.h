#pragma once

#include <QString>

#include <exception>

namespace belvane {

// Base of every typed failure the system reports. description() is the German
// text the user sees; what() carries the same text in UTF-8 for diagnostics.
class BelvaneError : public std::exception {
public:
    BelvaneError() = default;
    BelvaneError(const BelvaneError&) = default;
    BelvaneError& operator=(const BelvaneError&) = default;
    ~BelvaneError() override;

    virtual QString description() const = 0;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

} // namespace belvane
