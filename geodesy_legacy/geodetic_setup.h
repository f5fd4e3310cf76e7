#pragma once
// The older transformer's whole description of a project's geodesy: one
// fixed-size record that travels unchanged inside "Display Settings" (settings
// block 28). The controller only copies it, so it is kept here as raw bytes;
// the geodesy library that reads its fields interprets them in place.
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kGeodeticSetupSize = 3080;

struct GeodeticSetup
{
    std::array<std::uint8_t, kGeodeticSetupSize> bytes{};
};
static_assert(sizeof(GeodeticSetup) == kGeodeticSetupSize);
