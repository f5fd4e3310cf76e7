#pragma once
// Fixed colour tables (S52 chart colours, window colours, EGA and VGA
// palettes) and the conversions between indices, packed values, colour codes
// and the float colour type.
#include "platform/win/win_types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Vyk {

struct color
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    bool operator==(const color&) const = default;
};

// A packed 0xAARRGGBB value as a colour: each channel byte / 255, computed in
// double and stored as float. Never fails.
color color_from_argb(std::uint32_t argb);

color vga_color(unsigned index);
color vga_color_or(unsigned index, const color& fallback);
std::uint32_t vga_rgb(unsigned index);
std::uint32_t vga_rgb_or(unsigned index, std::uint32_t fallback);

color ega_color(unsigned index);
color ega_color_or(unsigned index, const color& fallback);
std::uint32_t ega_rgb(unsigned index);
std::uint32_t ega_rgb_or(unsigned index, std::uint32_t fallback);

// Index of the entry nearest in RGB (alpha ignored); ties go to the lower index.
int nearest_palette_index(const color& colour, int count,
                          const std::function<color(unsigned)>& entry);
int nearest_vga_color(const color& colour);
int nearest_ega_color(const color& colour);

// 0..15 EGA, 16..255 VGA, 256 and above packed 0xAARRGGBB.
color color_from_code(std::uint32_t code);

} // namespace Vyk

COLORREF GetS52Color(unsigned token, unsigned palette);
std::string GetS52ColorName(unsigned token);
COLORREF GetVgaColorRef(int index);
// The name of window colour 0 to 15 ("Black" ... "White"); empty otherwise.
std::string GetVgaColorName(int index);
