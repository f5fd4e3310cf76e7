#pragma once
// The engine's process-wide colour table of 64 COLORREFs (0x00BBGGRR), which
// the pen callback of plotting uses, and its loading from the colour maps of
// "tmodwin.ini" in the drawing library's program folder.
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

namespace Vyk::drawing {

// The entry for the low 16 bits of index; entry 63 from 64 up.
COLORREF GetEngineColour(int index);
// The 16-colour palette; an index above 15 modulo 16, a negative one black.
COLORREF GetVgaColour(int index);
// A value of "tmodwin.ini" (the fallback when missing); true when not empty.
bool ReadEngineIniString(const char* section, const char* key, CString& value, const char* fallback);
// Loads the current colour map over the current palette. A map entry outside
// the palette throws CInvalidArgException* with the entries before it set.
void LoadEngineColourMaps();
// Back to the palette repeated (tests).
void ResetEngineColours();

} // namespace Vyk::drawing
