#pragma once

#include <QByteArray>

namespace belvane::json {

// Whether the text is one JSON value by the letter of RFC 8259, with white
// space around it allowed. Qt's reader is lenient (a raw tab or line feed in a
// string, "\x41", "10.", ".5"); this check refuses what it would let through.
bool isStrictJson(const QByteArray& text);

} // namespace belvane::json
