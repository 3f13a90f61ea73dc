#pragma once

#include <QUrl>

#include <memory>

namespace belvane {

// Starts and stops the access to a user-chosen file. A plain Linux desktop has
// no sandbox, so the default scope grants nothing to end; a sandboxed build or a
// test puts its own scope here.
class SecurityScope {
public:
    SecurityScope() = default;
    SecurityScope(const SecurityScope&) = delete;
    SecurityScope& operator=(const SecurityScope&) = delete;
    virtual ~SecurityScope();

    // True when access was started and must be stopped later.
    virtual bool startAccessing(const QUrl& url) = 0;
    virtual void stopAccessing(const QUrl& url) = 0;
};

// Keeps the access to one user-chosen file open for as long as anybody holds
// the object (shared through std::shared_ptr); the last holder ends it.
class SecurityScopedFileAccess final {
public:
    explicit SecurityScopedFileAccess(QUrl url, std::shared_ptr<SecurityScope> scope = {});
    SecurityScopedFileAccess(const SecurityScopedFileAccess&) = delete;
    SecurityScopedFileAccess& operator=(const SecurityScopedFileAccess&) = delete;
    ~SecurityScopedFileAccess();

    const QUrl& url() const { return m_url; }
    bool didStartAccessing() const { return m_didStartAccessing; }

private:
    QUrl m_url;
    std::shared_ptr<SecurityScope> m_scope;
    bool m_didStartAccessing = false;
};

} // namespace belvane
