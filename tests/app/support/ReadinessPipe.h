#pragma once

#include <string>

namespace belvane::test {

// Stands in for standard error: the container writes its readiness line into
// the write end, the test reads what arrived without blocking.
class ReadinessPipe {
public:
    ReadinessPipe();
    ~ReadinessPipe();
    ReadinessPipe(const ReadinessPipe&) = delete;
    ReadinessPipe& operator=(const ReadinessPipe&) = delete;

    int writeEnd() const { return m_write; }
    // Everything written so far.
    std::string read();

private:
    int m_read = -1;
    int m_write = -1;
};

} // namespace belvane::test
