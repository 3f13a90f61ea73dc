#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <string>

namespace belvane::test {

// The user id a test becomes to meet file modes the way a user does: root
// reads and writes past every mode.
inline constexpr unsigned kOrdinaryUserId = 65534;

struct OrdinaryUserRun {
    std::string failure;   // what work reported; empty when it passed
    std::string cannotRun; // why work could not run as an ordinary user
};

// Runs work as an ordinary user: here when this process is one, else in a
// forked child that gives up root's groups, group and user before work touches
// anything. work returns an empty text when it passed, else what went wrong.
OrdinaryUserRun runAsOrdinaryUser(const std::function<std::string()>& work,
                                  std::chrono::milliseconds timeout = std::chrono::minutes(2));

// Makes the folder and all in it the ordinary user's when this process is root,
// so that work in the child reaches what the test prepared; every folder above
// it must let others pass. Returns why not, or an empty text.
std::string handToOrdinaryUser(const QString& folder);

// A generated audio file in a fresh scratch folder `name`, handed to the
// ordinary user and then made unreadable (write for its owner only). Empty,
// with whyNot saying why, when the folder cannot be handed over.
QString unreadableAudioFile(const QString& name, std::string& whyNot);

} // namespace belvane::test
