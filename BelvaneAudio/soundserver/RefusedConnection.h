#pragma once

#include <QString>

#include <cstdint>

namespace belvane::audio {

// Whether libpulse's code means the server turned the connection away: none
// listening at the address, or one of another user that lets us not in.
bool isRefusedConnection(std::int32_t code);

// What the user reads then: what happened and what they can do about it,
// in place of a code number that tells them nothing.
QString refusedConnectionText();

} // namespace belvane::audio
