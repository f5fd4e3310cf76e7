#pragma once
// Text helpers over string arrays: splitting into a CStringArray, unique
// names and conversions between CStringArray and std::vector.
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"

#include <string>
#include <vector>

// Fields between separators (one assumed before the first and after the last
// character); an empty text gives none. Returns out's size.
int SplitString(const char* text, CStringArray& out, char separator, bool skipEmpty);
// A field ends at any of the separators; with trim the whole text is trimmed
// and each field at its start. Returns out's size.
int SplitStringAny(const char* text, CStringArray& out, const char* separators, bool keepEmpty, bool trim);
// Sort callback: the case-insensitive comparison of two CStrings.
int CompareStringsNoCase(const CString* a, const CString* b);
// base, or base followed by 1, 2, ... : the first not among names.
CString MakeUniqueName(const CStringArray& names, bool caseSensitive, const CString& base);
std::vector<std::string> StringArrayToVector(const CStringArray& array);
void VectorToStringArray(const std::vector<std::string>& vector, CStringArray& array);

// Sorts texts (ANSI code page) together with their item data: by the UTF-8
// bytes as unsigned numbers, a prefix first; with ignoreCase only A-Z are
// folded. keepFirst leaves entry 0 in place. Stable: equal texts keep their
// order. Nothing happens unless both lists have the same size, above 1.
void SortStringsWithData(CStringArray& texts, CDWordArray& data, bool keepFirst, bool ignoreCase);

// The target of the font-collection callbacks: the names collected so far and
// the font types (FONT_TYPE_ bits) that are wanted.
inline constexpr DWORD RASTER_FONTTYPE = 0x1;
inline constexpr DWORD DEVICE_FONTTYPE = 0x2;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x4;
struct FontCollectionTarget
{
    CStringArray names;
    DWORD fontTypes = RASTER_FONTTYPE | DEVICE_FONTTYPE | TRUETYPE_FONTTYPE;
};
// Append the name unless fontType has a bit outside the target's mask;
// always true (go on enumerating). The face name and the full name (family
// and style) forms take the name the caller's enumeration gives.
bool CollectFontFaceName(const CString& faceName, DWORD fontType, FontCollectionTarget& target);
bool CollectFontFullName(const CString& fullName, DWORD fontType, FontCollectionTarget& target);
