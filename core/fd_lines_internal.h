#pragma once
// Shared between the crash handler and the crash dump writer only: splitting
// what a file descriptor yields into lines, in a buffer of the caller's, with
// no allocation and no lock, for code that runs after a crash.
#include <cstddef>
#include <cstring>

namespace crash_dump {

// Calls visit(line, lineEnd) for every line that read(fd, to, room) yields,
// until visit returns false; *lineEnd is the line's '\n', which visit may
// overwrite. Reads through read so that each caller keeps its own system
// call. A line longer than capacity and an unfinished last line are dropped.
template <typename Read, typename Visit>
void ForEachLine(int fd, char* buffer, std::size_t capacity, Read read, Visit visit)
{
    std::size_t held = 0;
    for (bool more = true; more;) {
        const auto n = read(fd, buffer + held, capacity - held);
        if (n <= 0)
            more = false;
        else
            held += static_cast<std::size_t>(n);
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < held; ++i) {
            if (buffer[i] != '\n')
                continue;
            char* line = buffer + lineStart;
            lineStart = i + 1;
            if (!visit(line, buffer + i))
                return;
        }
        std::memmove(buffer, buffer + lineStart, held - lineStart);
        held -= lineStart;
        if (held == capacity)
            held = 0; // a line longer than the buffer: drop it
    }
}

} // namespace crash_dump
