#pragma once

#include <QUrl>

#include <memory>

namespace belvane {

// Starts and stops the access to a user-chosen file. Without one the view
// model starts nothing, since a local file the user chose is readable as it
// is; tests put their own scope here to see every start paired with a stop.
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

// The hold on one user-chosen file (the open document's source, or the file
// waiting behind the unsaved-changes dialog): opens no file itself, it pairs
// the scope's start with one stop when the last holder lets go.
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
