#pragma once
// Four-character tags: the characters from the most significant byte down, so
// tag("grup") is 0x67727570 and a little-endian file holds the bytes "purg".
#include <cstdint>
#include <string>

namespace Vyk::zkf {

consteval std::uint32_t tag(const char (&name)[5])
{
    return (std::uint32_t{static_cast<unsigned char>(name[0])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(name[1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(name[2])} << 8) |
           std::uint32_t{static_cast<unsigned char>(name[3])};
}

// Four characters from the most significant byte down; a byte that is not an
// ASCII letter or digit shows as a blank. Never fails.
std::string tag_to_string(std::uint32_t value);

} // namespace Vyk::zkf
