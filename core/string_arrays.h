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
