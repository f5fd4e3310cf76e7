/*
 * Keeps a table of 64 colours that starts as the 16-colour palette repeated four times and can be
 * overlaid from an ini file. Loading follows two names in the file, the current map and the
 * current palette, reads both lists, and then writes table entry j as the palette colour that the
 * map names for j. One mutex guards the table for lookups, resets and loads.
 */
#include "cad/drawing/engine_colours.h"

#include "cad/drawing/drawing_messages.h"
#include "core/profile_file.h"
#include "platform/mfc/cexception.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Vyk::drawing {

namespace {

constexpr std::array<COLORREF, 16> kVgaColours = {
    0x000000, 0xAA0000, 0x00AA00, 0xAAAA00, 0x0000AA, 0xAA00AA, 0x0055AA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};
constexpr int kEngineColourCount = 64;

std::array<COLORREF, kEngineColourCount> StartingColours()
{
    std::array<COLORREF, kEngineColourCount> table{};
    for (int i = 0; i < kEngineColourCount; ++i)
        table[static_cast<std::size_t>(i)] = kVgaColours[static_cast<std::size_t>(i % 16)];
    return table;
}

std::mutex g_colourMutex;
std::array<COLORREF, kEngineColourCount> g_engineColours = StartingColours();

std::string EngineIniPath()
{
    // The folder already ends in a separator, so the file name is simply appended.
    return win::ToSystemPath(std::string_view((GetProgramFolder() + "tmodwin.ini").GetString()));
}

// Leading decimal digits with an optional sign; anything else gives 0.
long LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0x7FFFFFFFL)
            value = 0x7FFFFFFFL; // a number past 32 bits stays at its largest
    }
    return negative ? -value : value;
}

// "red green blue": each up to the next blank, leading blanks skipped.
COLORREF PaletteColour(const std::string& line)
{
    std::string_view rest(line);
    unsigned channel[3] = {0, 0, 0};
    for (unsigned& c : channel) {
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        const std::size_t blank = rest.find(' ');
        // Only the low 8 bits of a channel count: "300" gives 44 and "-1" gives 255. A missing
        // channel is read as 0.
        c = static_cast<unsigned>(LeadingNumber(rest.substr(0, blank))) & 0xFF;
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
    }
    // Tested after the masking, so an absent line and "256 0 0" come out white as well.
    if (channel[0] == 0 && channel[1] == 0 && channel[2] == 0)
        return 0xFFFFFF;
    return channel[0] | (channel[1] << 8) | (channel[2] << 16);
}

} // namespace

COLORREF GetEngineColour(int index)
{
    // The mask also makes a negative index valid: -1 becomes 65535 and is then held at entry 63.
    const int low = index & 0xFFFF;
    std::lock_guard lock(g_colourMutex);
    return g_engineColours[static_cast<std::size_t>(std::min(low, kEngineColourCount - 1))];
}

COLORREF GetVgaColour(int index)
{
    return index < 0 ? 0 : kVgaColours[static_cast<std::size_t>(index % 16)];
}

bool ReadEngineIniString(const char* section, const char* key, CString& value, const char* fallback)
{
    value =
        ReadProfileString(EngineIniPath(), section ? section : "", key ? key : "", fallback ? fallback : "").c_str();
    return !value.IsEmpty();
}

void ResetEngineColours()
{
    std::lock_guard lock(g_colourMutex);
    g_engineColours = StartingColours();
}

void LoadEngineColourMaps()
{
    const auto file = ProfileFile::Load(EngineIniPath());
    if (!file)
        return;
    const std::string mapSection = "Colormap." + file->Get("Colormaps", "CurrentColormap", "");
    const long n = LeadingNumber(file->Get(mapSection, "ColormapSize", ""));
    // An absent map section or size reads as 0 and leaves the table as it was.
    if (n <= 0)
        return;
    // Only the first 64 map entries can ever be used: a huge size reads no more.
    std::vector<long> map;
    // A missing map entry reads as 0 and so points at the first palette colour.
    for (long i = 0; i < std::min<long>(n, kEngineColourCount); ++i)
        map.push_back(LeadingNumber(file->Get(mapSection, std::to_string(i), "")));

    const std::string paletteSection = "Palette." + file->Get("Palettes", "CurrentPalette", "");
    const long m = LeadingNumber(file->Get(paletteSection, "PaletteSize", ""));
    if (m <= 0)
        return;
    const long k = std::min<long>(m, kEngineColourCount);
    std::vector<COLORREF> colours;
    for (long j = 0; j < k; ++j)
        colours.push_back(PaletteColour(file->Get(paletteSection, std::to_string(j), "")));

    // Taken only now, so lookups on other threads do not wait for the file to be read.
    std::lock_guard lock(g_colourMutex);
    for (long j = 0; j < k; ++j) {
        // A map shorter than the palette repeats: with n = 2, entry 3 uses map[1]. Table entries
        // from k up are not touched.
        const long entry = map[static_cast<std::size_t>(j % n % kEngineColourCount)];
        // The bound is k, not the size in the file, so with a palette of 100 colours a map entry
        // of 64 still throws.
        if (entry < 0 || entry >= k)
            AfxThrowInvalidArgException();
        g_engineColours[static_cast<std::size_t>(j)] = colours[static_cast<std::size_t>(entry)];
    }
}

} // namespace Vyk::drawing
