#pragma once
// The newest lines of a message list that keeps only its last lines. Each
// line is numbered by how many lines were added before it, so a window that
// showed the list up to some number asks for what came after and converts
// only that, instead of the whole list at every refresh.
#include "platform/mfc/cstring.h"

#include <cstdint>
#include <vector>

struct LogTail
{
    // The number of the oldest line the list still holds.
    std::uint64_t first = 0;
    // The number the next line will get.
    std::uint64_t end = 0;
    // The lines asked for that the list still holds, oldest first: the last
    // end - max(from, first) lines.
    std::vector<CString> lines;

    std::uint64_t NumberOf(std::size_t index) const { return end - lines.size() + index; }
};
