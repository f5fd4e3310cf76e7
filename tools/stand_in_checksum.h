#pragma once
// The checksum the stand-in programs print for bytes they pass along, so a
// test can see the same bytes arrive at the far end: FNV-1a, 32 bits, as
// eight upper-case hexadecimal digits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace stand_in {

// Never fails.
inline std::string Checksum(const void* data, std::size_t size)
{
    std::uint32_t hash = 2166136261u;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08X", hash);
    return text;
}

// The fixed 464 bytes the display stand-in sends as its main-line command.
inline void FillMainLinePattern(std::uint8_t (&payload)[464])
{
    for (std::size_t i = 0; i < sizeof payload; ++i)
        payload[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
}

} // namespace stand_in
