/*
 * Ties a scope's start and stop to the lifetime of one object.
 */
#include "BelvaneApp/viewmodel/SecurityScopedFileAccess.h"

namespace belvane {

SecurityScope::~SecurityScope() = default;

SecurityScopedFileAccess::SecurityScopedFileAccess(QUrl url, std::shared_ptr<SecurityScope> scope)
    : m_url(std::move(url))
    , m_scope(std::move(scope))
{
    if (m_scope)
        m_didStartAccessing = m_scope->startAccessing(m_url);
}

SecurityScopedFileAccess::~SecurityScopedFileAccess()
{
    // The flag stays false without a scope or after a refused start, so m_scope is set whenever a
    // stop is due.
    if (m_didStartAccessing)
        m_scope->stopAccessing(m_url);
}

} // namespace belvane
