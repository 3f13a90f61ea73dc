#pragma once

#include <QString>
#include <QStringList>

namespace belvane::test {

// A module on the private test sound server for the length of a test, so a
// failed expectation leaves no sink or source behind for the next one.
class LoadedModule {
public:
    // The arguments of pactl load-module; throws when the server refuses.
    explicit LoadedModule(const QStringList& arguments);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Unloads it now (the module goes away while a test runs).
    void unload();

private:
    QString m_module;
};

} // namespace belvane::test
