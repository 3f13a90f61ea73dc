/*
 * Opens a non-blocking pipe and drains its read end on request, so a test can poll for output
 * without hanging.
 */
#include "tests/app/support/ReadinessPipe.h"

#include <array>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace belvane::test {

ReadinessPipe::ReadinessPipe()
{
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("pipe2 failed");
    m_read = ends[0];
    m_write = ends[1];
}

ReadinessPipe::~ReadinessPipe()
{
    ::close(m_read);
    ::close(m_write);
}

std::string ReadinessPipe::read()
{
    std::string bytes;
    std::array<char, 256> chunk{};
    for (;;) {
        const ssize_t n = ::read(m_read, chunk.data(), chunk.size());
        // An empty pipe gives -1 here instead of blocking, which ends the loop.
        if (n <= 0)
            return bytes;
        bytes.append(chunk.data(), n);
    }
}

} // namespace belvane::test
