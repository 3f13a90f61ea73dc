#pragma once

#include <QString>

#include <string>
#include <vector>

#include <sys/types.h>

namespace belvane::bench {

// The environment of one start of the real program on `display`: this
// process's own, with fresh settings, data, cache, runtime and temporary
// folders under `folder`, and neither a Wayland display nor a Qt platform.
std::vector<std::string> programEnvironment(const QString& display, const QString& folder);

// Spawns `program --ui-testing`; -1 when it could not be started.
pid_t spawnProgram(const std::string& program, std::vector<std::string> environment);

// SIGTERM ends a session the way the desktop does; a program that hangs is killed.
void stopProgram(pid_t pid);

} // namespace belvane::bench
