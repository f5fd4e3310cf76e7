/*
 * Holds fixed palettes as packed RRGGBB values and converts them to the float colour type or to
 * COLORREF. Lookups by index either throw, return a caller's fallback or map a bad index to a
 * fixed answer, depending on the function. The float lookups go through FromRgb, which makes them
 * opaque, and the COLORREF lookups through ToColorRef, which reorders the bytes. The
 * nearest-colour search runs over any indexed source, and the EGA and VGA searches supply their
 * own tables to it.
 */
#include "ui/colors/color_tables.h"

#include <array>
#include <cfloat>
#include <stdexcept>

namespace {

// One row per token: the row's position in kS52 is the token number, so inserting or moving a row
// renumbers the colours after it.
struct S52Entry
{
    const char* name;
    std::array<std::uint32_t, 4> rgb; // RRGGBB per palette
};

// The last row answers every token outside the table.
constexpr std::array<S52Entry, 25> kS52 = {{
    {"Black", {0x000000, 0x000000, 0xB9A0AA, 0x414141}},
    {"White", {0x877378, 0xFFFFFF, 0x0A0A0A, 0x000000}},
    {"Red", {0x720000, 0xDB0008, 0xCB0000, 0x5E0000}},
    {"Orange Red", {0x724600, 0xFF6600, 0xFB8200, 0x724200}},
    {"Green", {0x3A663E, 0x008708, 0x008200, 0x004200}},
    {"Light Green", {0x5A6A56, 0x96D2B3, 0x005A5A, 0x00322E}},
    {"Blue", {0x00466E, 0x0046BB, 0x0082D7, 0x00425E}},
    {"Light Blue", {0x6A6A6E, 0xB7F3FF, 0x00005A, 0x00002E}},
    {"Cyan", {0x5E6A6E, 0xD0F0FF, 0x00003C, 0x00001E}},
    {"Light Cyan", {0x5E6A6E, 0xEFF5FF, 0x00003C, 0x00001E}},
    {"Dark Yellow", {0x695A00, 0xFFC300, 0xFFD300, 0x736400}},
    {"Yellow", {0x736400, 0xFFD300, 0xE6C300, 0x695A00}},
    {"Khaki", {0x6E664A, 0xDDDBB4, 0x565242, 0x322E26}},
    {"Brown", {0x6E5E42, 0xA36A42, 0x4E4642, 0x2E2A26}},
    {"Magenta", {0x6A0066, 0xFF00B7, 0xD700DF, 0x660066}},
    {"Pink", {0x72526E, 0xFFABCB, 0x8B0097, 0x460046}},
    {"Beige", {0x6F6F6F, 0xC3C393, 0x292832, 0x0D0C0F}},
    {"Gray", {0x6F6F6F, 0x808080, 0x6F6F6F, 0x141414}},
    {"Light Gray", {0x828282, 0xC0C0C0, 0x828282, 0x282828}},
    {"Steel Blue", {0x00466E, 0x4682B4, 0x0082D7, 0x00425E}},
    {"Bright Green", {0x4D791C, 0x00FF00, 0x007700, 0x004B00}},
    {"Dark Brown", {0x641C00, 0x804000, 0x462300, 0x241200}},
    {"Orange", {0xB32400, 0xFF8000, 0x804000, 0x5E2F00}},
    {"Purple", {0xBF7CC7, 0xAA50B4, 0x803880, 0x550055}},
    {"", {0x000000, 0x00FF00, 0xB9A0AA, 0x414141}},
}};

// Used by GetVgaColorRef; despite that function's name, neither kVga nor kEga takes part. The
// names in GetVgaColorName follow this order.
constexpr std::array<std::uint32_t, 16> kWindowColours = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// Channels are 00 or AA in the first half and 55 or FF in the second. Entry 6 breaks the pattern
// with AA5500 in place of AAAA00.
constexpr std::array<std::uint32_t, 16> kEga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Some colours occur more than once, such as FF0000 at 1 and 10, so an index does not always
// survive a round trip through nearest_vga_color: 10 comes back as 1.
constexpr std::array<std::uint32_t, 256> kVga = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF,
    0x414141, 0x808080, 0xFF0000, 0xFFAAAA, 0xBD0000, 0xBD7E7E, 0x810000, 0x815656,
    0x680000, 0x684545, 0x4F0000, 0x4F3535, 0xFF3F00, 0xFFBFAA, 0xBD2E00, 0xBD8D7E,
    0x811F00, 0x816056, 0x681900, 0x684E45, 0x4F1300, 0x4F3B35, 0xFF7F00, 0xFFD4AA,
    0xBD5E00, 0xBD9D7E, 0x814000, 0x816B56, 0x683400, 0x685645, 0x4F2700, 0x4F4235,
    0xFFBF00, 0xFFEAAA, 0xBD8D00, 0xBDAD7E, 0x816000, 0x817656, 0x684E00, 0x685F45,
    0x4F3B00, 0x4F4935, 0xFFFF00, 0xFFFFAA, 0xBDBD00, 0xBDBD7E, 0x818100, 0x818156,
    0x686800, 0x686845, 0x4F4F00, 0x4F4F35, 0xBFFF00, 0xEAFFAA, 0x8DBD00, 0xADBD7E,
    0x608100, 0x768156, 0x4E6800, 0x5F6845, 0x3B4F00, 0x494F35, 0x7FFF00, 0xD4FFAA,
    0x5EBD00, 0x9DBD7E, 0x408100, 0x6B8156, 0x346800, 0x566845, 0x274F00, 0x424F35,
    0x3FFF00, 0xBFFFAA, 0x2EBD00, 0x8DBD7E, 0x1F8100, 0x608156, 0x196800, 0x4E6845,
    0x134F00, 0x3B4F35, 0x00FF00, 0xAAFFAA, 0x00BD00, 0x7EBD7E, 0x008100, 0x568156,
    0x006800, 0x456845, 0x004F00, 0x354F35, 0x00FF3F, 0xAAFFBF, 0x00BD2E, 0x7EBD8D,
    0x00811F, 0x568160, 0x006819, 0x45684E, 0x004F13, 0x354F3B, 0x00FF7F, 0xAAFFD4,
    0x00BD5E, 0x7EBD9D, 0x008140, 0x56816B, 0x006834, 0x456856, 0x004F27, 0x354F42,
    0x00FFBF, 0xAAFFEA, 0x00BD8D, 0x7EBDAD, 0x008160, 0x568176, 0x00684E, 0x45685F,
    0x004F3B, 0x354F49, 0x00FFFF, 0xAAFFFF, 0x00BDBD, 0x7EBDBD, 0x008181, 0x568181,
    0x006868, 0x456868, 0x004F4F, 0x354F4F, 0x00BFFF, 0xAAEAFF, 0x008DBD, 0x7EADBD,
    0x006081, 0x567681, 0x004E68, 0x455F68, 0x003B4F, 0x35494F, 0x007FFF, 0xAAD4FF,
    0x005EBD, 0x7E9DBD, 0x004081, 0x566B81, 0x003468, 0x455668, 0x00274F, 0x35424F,
    0x003FFF, 0xAABFFF, 0x002EBD, 0x7E8DBD, 0x001F81, 0x566081, 0x001968, 0x454E68,
    0x00134F, 0x353B4F, 0x0000FF, 0xAAAAFF, 0x0000BD, 0x7E7EBD, 0x000081, 0x565681,
    0x000068, 0x454568, 0x00004F, 0x35354F, 0x3F00FF, 0xBFAAFF, 0x2E00BD, 0x8D7EBD,
    0x1F0081, 0x605681, 0x190068, 0x4E4568, 0x13004F, 0x3B354F, 0x7F00FF, 0xD4AAFF,
    0x5E00BD, 0x9D7EBD, 0x400081, 0x6B5681, 0x340068, 0x564568, 0x27004F, 0x42354F,
    0xBF00FF, 0xEAAAFF, 0x8D00BD, 0xAD7EBD, 0x600081, 0x765681, 0x4E0068, 0x5F4568,
    0x3B004F, 0x49354F, 0xFF00FF, 0xFFAAFF, 0xBD00BD, 0xBD7EBD, 0x810081, 0x815681,
    0x680068, 0x684568, 0x4F004F, 0x4F354F, 0xFF00BF, 0xFFAAEA, 0xBD008D, 0xBD7EAD,
    0x810060, 0x815676, 0x68004E, 0x68455F, 0x4F003B, 0x4F3549, 0xFF007F, 0xFFAAD4,
    0xBD005E, 0xBD7E9D, 0x810040, 0x81566B, 0x680034, 0x684556, 0x4F0027, 0x4F3542,
    0xFF003F, 0xFFAABF, 0xBD002E, 0xBD7E8D, 0x81001F, 0x815660, 0x680019, 0x68454E,
    0x4F0013, 0x4F353B, 0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF,
};

// The tables carry no alpha; without the FF in the top byte each entry would come out fully
// transparent.
Vyk::color FromRgb(std::uint32_t rgb)
{
    return Vyk::color_from_argb(0xFF000000u | rgb);
}

// COLORREF keeps red in the low byte, so 0xDB0008 turns into 0x0800DB.
COLORREF ToColorRef(std::uint32_t rgb)
{
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace

namespace Vyk {

// The message names vga_color because that function relies on this check too. A negative int
// passed in converts to a huge unsigned value and is rejected as well.
std::uint32_t vga_rgb(unsigned index)
{
    if (index > 255)
        throw std::out_of_range("vga_color: palette index must be 0..255");
    return kVga[index];
}

std::uint32_t vga_rgb_or(unsigned index, std::uint32_t fallback)
{
    return index > 255 ? fallback : kVga[index];
}

color vga_color(unsigned index)
{
    return FromRgb(vga_rgb(index));
}

// Tests the index itself instead of catching the exception; the fallback is returned unchanged,
// including its alpha.
color vga_color_or(unsigned index, const color& fallback)
{
    return index > 255 ? fallback : FromRgb(kVga[index]);
}

// Does the range check for ega_color as well, hence the name in the message.
std::uint32_t ega_rgb(unsigned index)
{
    if (index > 15)
        throw std::out_of_range("ega_color: palette index must be 0..15");
    return kEga[index];
}

std::uint32_t ega_rgb_or(unsigned index, std::uint32_t fallback)
{
    return index > 15 ? fallback : kEga[index];
}

color ega_color(unsigned index)
{
    return FromRgb(ega_rgb(index));
}

color ega_color_or(unsigned index, const color& fallback)
{
    return index > 15 ? fallback : FromRgb(kEga[index]);
}

// Compares squared distances, which order the entries just as the true distances would and save
// the square root. The source must accept each index from 0 to count - 1. With a count of zero or
// less it is not called and the result is 0, so 0 alone does not prove that an entry was found.
int nearest_palette_index(const color& colour, int count,
                          const std::function<color(unsigned)>& entry)
{
    float best = FLT_MAX;
    int bestIndex = 0;
    for (int i = 0; i < count; ++i) {
        const color e = entry(static_cast<unsigned>(i));
        const float dr = colour.r - e.r;
        const float dg = colour.g - e.g;
        const float db = colour.b - e.b;
        const float d = dr * dr + dg * dg + db * db;
        // Nothing later can beat an exact match, so the scan stops here, at the lowest index
        // holding that colour.
        if (d == 0.0f)
            return i;
        // The strict comparison keeps the earlier entry on a tie. For red 0.75 against entries 0,
        // 0.5 and 1 the squared distances are 0.5625, 0.0625 and 0.0625, and index 1 stays.
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex;
}

int nearest_vga_color(const color& colour)
{
    return nearest_palette_index(colour, 256, [](unsigned i) { return vga_color(i); });
}

int nearest_ega_color(const color& colour)
{
    return nearest_palette_index(colour, 16, [](unsigned i) { return ega_color(i); });
}

color color_from_argb(std::uint32_t argb)
{
    auto channel = [argb](int shift) { return static_cast<float>(((argb >> shift) & 0xFFu) / 255.0); };
    // Alpha sits in the top byte but comes last in the struct: 0x80FF0000 gives r = 1 and a = 128
    // / 255.
    return {channel(16), channel(8), channel(0), channel(24)};
}

// The ranges decide what a number means. Code 1 is EGA 0000AA although VGA entry 1 is FF0000, so
// the first 16 VGA entries cannot be reached from here. Code 256 is already packed, 0x00000100: a
// trace of green with alpha 0.
color color_from_code(std::uint32_t code)
{
    try {
        if (code <= 15)
            return ega_color(code);
        if (code <= 255)
            return vga_color(code);
        return color_from_argb(code);
    } catch (const std::out_of_range&) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
}

} // namespace Vyk

COLORREF GetS52Color(unsigned token, unsigned palette)
{
    if (palette > 3)
        return 0;
    // Tokens from 24 upwards share the last row, so token 1000 in palette 1 gives 00FF00. A bad
    // palette has been answered with black before this.
    const S52Entry& entry = token < 24 ? kS52[token] : kS52[24];
    return ToColorRef(entry.rgb[palette]);
}

std::string GetS52ColorName(unsigned token)
{
    return token < 24 ? kS52[token].name : std::string();
}

// Indices wrap at 16, so 17 gives the colour of 1. Negative values must be caught before the cast
// to unsigned, which would turn them into some other valid entry.
COLORREF GetVgaColorRef(int index)
{
    if (index < 0)
        return 0;
    return ToColorRef(kWindowColours[static_cast<unsigned>(index) % 16]);
}

// Does not wrap as GetVgaColorRef does: index 17 has a colour but an empty name.
std::string GetVgaColorName(int index)
{
    static const char* const names[16] = {"Black", "Dark blue",     "Green",  "Light blue", "Dark red",    "Magenta",
                                          "Brown", "Light gray",    "Gray",   "Blue",       "Light green", "Light cyan",
                                          "Red",   "Light Magenta", "Yellow", "White"};
    if (index < 0 || index > 15)
        return {};
    return names[index];
}
