/*
 * Looks up a short text by index. A constant table pairs a Windows-1252 byte with an ASCII
 * replacement, and the low byte of the language decides which of the two is returned. The lookup
 * without a language reads a shared table, built through the per-language function on first use
 * and constant afterwards.
 */
#include "core/special_characters.h"

#include "core/unicode.h"

namespace {

struct SpecialCharacterEntry {
    unsigned char cp1252;
    const char* fallback;
};

// The position in this list is the public index, so its order must follow eSpecialCharacter.
constexpr SpecialCharacterEntry kEntries[11] = {
    {0xA6, "|"},   {0xA9, "(c)"}, {0xAE, "(r)"}, {0xB0, "deg"}, {0xB1, "+/-"}, {0xDF, "B"},
    {0xDC, "UE"},  {0xFC, "ue"},  {0xD6, "OE"},  {0xF6, "oe"},  {0xB2, "2"},
};

bool HasSpecialCharacters(WORD language)
{
    // Only the low byte counts: 0x0409 gives 9, so the default language gets the Windows-1252
    // characters.
    switch (language & 0xFF) {
    case 6: case 7: case 9: case 10: case 11: case 12: case 16: case 19: case 22: case 29:
        return true;
    default:
        return false;
    }
}

} // namespace

CString GetSpecialCharacterText(const sSpecialCharacterSource& source, int index)
{
    if (index < 0 || index > 10)
        return {};
    const SpecialCharacterEntry& entry = kEntries[index];
    if (!HasSpecialCharacters(source.language))
        return entry.fallback;
    // The one Windows-1252 character, in whatever the ANSI code page is.
    return CString(WideToNarrow(Cp1252ToWide(std::string(1, static_cast<char>(entry.cp1252)))));
}

WORD GetDefaultUiLanguage() { return 0x0409; }

const std::array<CString, 11>& SpecialCharacterTable()
{
    static const std::array<CString, 11> table = [] {
        std::array<CString, 11> t;
        const sSpecialCharacterSource source{GetDefaultUiLanguage()};
        for (int i = 0; i < 11; ++i)
            t[static_cast<std::size_t>(i)] = GetSpecialCharacterText(source, i);
        return t;
    }();
    return table;
}

CString SpecialCharacter(int index)
{
    if (index < 0 || index > 10)
        return {};
    return SpecialCharacterTable()[static_cast<std::size_t>(index)];
}
