#pragma once

#include "BelvaneApp/viewmodel/SecurityScopedFileAccess.h"

#include <QHash>
#include <QUrl>

namespace belvane::test {

// Counts the starts and stops of file access per URL; a start can be told to fail.
class FakeSecurityScope final : public SecurityScope {
public:
    bool startAccessing(const QUrl& url) override
    {
        ++m_starts[url];
        return m_startSucceeds;
    }
    void stopAccessing(const QUrl& url) override { ++m_stops[url]; }

    void setStartSucceeds(bool succeeds) { m_startSucceeds = succeeds; }
    int starts(const QUrl& url) const { return m_starts.value(url); }
    int stops(const QUrl& url) const { return m_stops.value(url); }
    // Accesses started and not yet stopped.
    int open(const QUrl& url) const { return m_startSucceeds ? starts(url) - stops(url) : 0; }

private:
    bool m_startSucceeds = true;
    QHash<QUrl, int> m_starts;
    QHash<QUrl, int> m_stops;
};

} // namespace belvane::test
