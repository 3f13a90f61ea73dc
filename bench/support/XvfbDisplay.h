#pragma once

#include <QString>

#include <sys/types.h>

namespace belvane::bench {

// A private X server (Xvfb, 1920x1200, 24 bits, no TCP) on the first free
// display number, which the server itself picks and reports; stopped when the
// object goes.
class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool running() const { return !m_name.isEmpty(); }
    // ":N"; empty when the server did not start.
    const QString& name() const { return m_name; }

private:
    pid_t m_pid = -1;
    QString m_name;
};

} // namespace belvane::bench
