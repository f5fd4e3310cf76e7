#pragma once
// Cutting ANSI names to their fields: the limits count bytes; in the UTF-8
// code page a cut never splits a character.
#include "platform/win/codepage.h"

#include <string>
#include <string_view>

namespace Vyk::drawing {

inline std::string CutAnsi(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t cut = maxBytes;
    if (win::AnsiCodePage() == win::CP_UTF8) {
        // Back off over continuation bytes to the start of the cut character.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
    }
    return std::string(text.substr(0, cut));
}

} // namespace Vyk::drawing
