#include "tests/support/audio/LoadedModule.h"

#include "tests/support/audio/SoundServer.h"

#include <utility>

namespace belvane::test {

LoadedModule::LoadedModule(const QStringList& arguments)
    : m_module(pactl(QStringList{QStringLiteral("load-module")} + arguments))
{
}

LoadedModule::~LoadedModule()
{
    try {
        unload();
    } catch (...) {
        // A server already gone took the module with it.
    }
}

void LoadedModule::unload()
{
    if (!m_module.isEmpty())
        pactl({QStringLiteral("unload-module"), std::exchange(m_module, QString())});
}

} // namespace belvane::test
