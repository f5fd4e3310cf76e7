#pragma once
// Texts of eleven special characters: one Windows-1252 character for the
// languages that have it, an ASCII stand-in for the others.
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <array>

enum eSpecialCharacter {
    SC_BROKEN_BAR = 0,
    SC_COPYRIGHT = 1,
    SC_REGISTERED = 2,
    SC_DEGREE = 3,
    SC_PLUS_MINUS = 4,
    SC_SHARP_S = 5,
    SC_U_UMLAUT_CAPITAL = 6,
    SC_U_UMLAUT_SMALL = 7,
    SC_O_UMLAUT_CAPITAL = 8,
    SC_O_UMLAUT_SMALL = 9,
    SC_SUPERSCRIPT_TWO = 10,
};

// The source of the texts: a Windows language identifier (0x0409 English-US).
struct sSpecialCharacterSource {
    WORD language = 0x0409;
};

// The text of one special character for the source's language; empty outside 0 to 10.
CString GetSpecialCharacterText(const sSpecialCharacterSource& source, int index);

// The user-interface language the shared table is made for: English-US here,
// as the suite's computers are set up.
WORD GetDefaultUiLanguage();

// The process-wide table for the default language, filled once on first use.
const std::array<CString, 11>& SpecialCharacterTable();
// One entry of the shared table; empty outside 0 to 10.
CString SpecialCharacter(int index);
