/*
 * Checks the colour tables through their public functions: known entries, behaviour at and past
 * the range limits, nearest-colour search and the decoding of colour codes. Expected values are
 * literals or follow from a second lookup, so a changed table entry or a shifted index shows up
 * here.
 */
#include "ui/colors/color_tables.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Vyk::color;

// Puts red back into the high byte, so the expected values can be written in the same RRGGBB form
// as the tables.
std::uint32_t ColorRefToRgb(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

TEST(S52Colors, TableValuesAndOutOfRange)
{
    struct Case { unsigned token, palette; std::uint32_t rgb; };
    // Tokens 24 and 1000 reach the shared last row, and palette 4 lies just past the last column
    // and must give 0 for any token.
    const Case cases[] = {
        {1, 1, 0xFFFFFF}, {1, 2, 0x0A0A0A}, {0, 2, 0xB9A0AA}, {2, 1, 0xDB0008},
        {23, 0, 0xBF7CC7}, {24, 1, 0x00FF00}, {24, 3, 0x414141}, {1000, 0, 0x000000},
        {0, 4, 0x000000}, {11, 4, 0x000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorRefToRgb(GetS52Color(c.token, c.palette)), c.rgb)
            << c.token << "/" << c.palette;
    // COLORREF keeps red in the low byte.
    EXPECT_EQ(GetS52Color(2, 1), RGB(0xDB, 0x00, 0x08));
}

TEST(S52Colors, Names)
{
    EXPECT_EQ(GetS52ColorName(0), "Black");
    EXPECT_EQ(GetS52ColorName(19), "Steel Blue");
    EXPECT_EQ(GetS52ColorName(23), "Purple");
    EXPECT_EQ(GetS52ColorName(24), "");
}

TEST(WindowColors, IndexWrapsAndNegativeIsBlack)
{
    EXPECT_EQ(ColorRefToRgb(GetVgaColorRef(1)), 0x000080u);
    // 17 wraps to 1 for the colour, while the name lookup below returns nothing from 16 on.
    EXPECT_EQ(GetVgaColorRef(17), GetVgaColorRef(1));
    EXPECT_EQ(GetVgaColorRef(-1), 0u);
    EXPECT_EQ(ColorRefToRgb(GetVgaColorRef(6)), 0x808000u);
    EXPECT_EQ(GetVgaColorName(0), "Black");
    EXPECT_EQ(GetVgaColorName(13), "Light Magenta");
    EXPECT_EQ(GetVgaColorName(15), "White");
    EXPECT_EQ(GetVgaColorName(16), "");
    EXPECT_EQ(GetVgaColorName(-1), "");
}

TEST(Palettes, LookupsAndRangeErrors)
{
    EXPECT_EQ(Vyk::vga_rgb(16), 0x680000u);
    EXPECT_EQ(Vyk::vga_rgb(255), 0xFFFFFFu);
    EXPECT_EQ(Vyk::ega_rgb(6), 0xAA5500u);
    const color c = Vyk::ega_color(7);
    // Entry 7 is AAAAAA, and AA is 170.
    EXPECT_FLOAT_EQ(c.r, 170.0f / 255.0f);
    EXPECT_EQ(c.a, 1.0f);

    // Caught by hand instead of with EXPECT_THROW so that the message text can be compared too;
    // FAIL covers the case where nothing is thrown.
    try {
        Vyk::vga_color(256);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "vga_color: palette index must be 0..255");
    }
    try {
        Vyk::ega_rgb(16);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "ega_color: palette index must be 0..15");
    }
    // An alpha other than 1 shows that the fallback comes back whole and is not made opaque like a
    // table entry.
    const color fallback{0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_EQ(Vyk::vga_color_or(256, fallback), fallback);
    EXPECT_EQ(Vyk::ega_color_or(16, fallback), fallback);
    EXPECT_EQ(Vyk::vga_rgb_or(300, 42u), 42u);
    EXPECT_EQ(Vyk::ega_rgb_or(3, 42u), 0x00AAAAu);
}

TEST(NearestPalette, FindsExactAndNearestEntries)
{
    EXPECT_EQ(Vyk::nearest_ega_color(Vyk::ega_color(9)), 9);
    EXPECT_EQ(Vyk::nearest_ega_color({1.0f, 1.0f, 1.0f, 1.0f}), 15);
    // The query is transparent and entry 0 is opaque, yet they match, because alpha does not
    // count.
    EXPECT_EQ(Vyk::nearest_ega_color({0.0f, 0.0f, 0.0f, 0.0f}), 0);
    // Works only for a colour without a lower duplicate; BF00FF at 200 is unique in the table.
    EXPECT_EQ(Vyk::nearest_vga_color(Vyk::vga_color(200)), 200);
    // Entry 7 of the VGA palette (white) also is the nearest of pure white;
    // the first of equal entries wins (1 and 10 are both FF0000).
    EXPECT_EQ(Vyk::nearest_vga_color({1.0f, 0.0f, 0.0f, 1.0f}), 1);
}

TEST(NearestPalette, TiesGoToLowerIndexAndEmptyCountIsZero)
{
    // Two entries at equal distance from the query.
    const color entries[] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 1.0f},
                             {1.0f, 0.0f, 0.0f, 1.0f}};
    auto lookup = [&](unsigned i) { return entries[i]; };
    // The query lies midway between 0.5 and 1. These values are exact in binary, so both distances
    // are truly equal and no rounding decides the tie.
    EXPECT_EQ(Vyk::nearest_palette_index({0.75f, 0.0f, 0.0f, 1.0f}, 3, lookup), 1);
    EXPECT_EQ(Vyk::nearest_palette_index({0.25f, 0.0f, 0.0f, 1.0f}, 3, lookup), 0);

    // The spy proves that an empty or negative count never asks for an entry.
    bool called = false;
    auto spy = [&](unsigned) { called = true; return color{}; };
    EXPECT_EQ(Vyk::nearest_palette_index({}, 0, spy), 0);
    EXPECT_EQ(Vyk::nearest_palette_index({}, -3, spy), 0);
    EXPECT_FALSE(called);
}

TEST(ColorCodes, DecodeEgaVgaAndPacked)
{
    EXPECT_EQ(Vyk::color_from_code(7), Vyk::ega_color(7));
    EXPECT_FLOAT_EQ(Vyk::color_from_code(7).r, 170.0f / 255.0f);
    EXPECT_EQ(Vyk::color_from_code(16), Vyk::vga_color(16));
    EXPECT_EQ(Vyk::color_from_code(0xFF00FF00u), (color{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(Vyk::color_from_code(0x00FF0000u), (color{1.0f, 0.0f, 0.0f, 0.0f}));
    // The smallest packed code: 0x100 sets the green byte to 1 and leaves alpha at 0.
    EXPECT_EQ(Vyk::color_from_code(256), (color{0.0f, 1.0f / 255.0f, 0.0f, 0.0f}));
}

TEST(ColorCodes, ArgbChannelsMatchFloatDivisionForEveryByte)
{
    // Differing channels reveal a swapped order, which the loop below cannot, since it puts the
    // same byte in all four.
    EXPECT_EQ(Vyk::color_from_argb(0x80FF0000u), (color{1.0f, 0.0f, 0.0f, 128.0f / 255.0f}));
    for (std::uint32_t byte = 0; byte <= 255; ++byte) {
        const color c = Vyk::color_from_argb(byte << 24 | byte << 16 | byte << 8 | byte);
        // The code divides in double and then narrows, while this divides in float. Exact equality
        // is required for all 256 bytes.
        const float expected = static_cast<float>(byte) / 255.0f;
        EXPECT_EQ(c, (color{expected, expected, expected, expected})) << byte;
    }
}

} // namespace
