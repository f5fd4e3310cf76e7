#pragma once
// Services the project settings take from libraries that sit above this one
// (the S52 colour tables of the user interface, the coordinate-system
// resolution of the geodesy catalogue). Those libraries register their
// functions at start-up; until then the defaults answer "not available" (the
// colour 0, an empty text) and say so in the log once.
#include "platform/win/win_types.h"

#include <functional>
#include <string>

namespace Vyk::ProjectServices {

// Colour of an S52 colour token in one of the palettes 0 to 3.
using S52ColorFunction = std::function<COLORREF(int token, int palette)>;
// WKT of the coordinate reference system a file describes; empty when none.
using CrsTextFunction = std::function<std::string(const std::u16string& path, int option)>;

// An empty function restores the default.
void SetS52ColorFunction(S52ColorFunction function);
void SetCrsTextFunction(CrsTextFunction function);

COLORREF GetS52Color(int token, int palette);
std::string ResolveCrsText(const std::u16string& path, int option);

} // namespace Vyk::ProjectServices
