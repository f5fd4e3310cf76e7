#pragma once
// Small text helpers over CString and std::string: fields, counting, search
// and comparison without case, fitting and shortening. The helpers over
// string arrays are in string_arrays.h, the special characters in
// special_characters.h, thread names in thread_name.h.
#include "platform/mfc/cstring.h"

#include <string>
#include <vector>

// The text between the first open and the first close character; empty when
// either is missing or close comes first.
CString ExtractBetween(const CString& text, char open, char close);
// Field n (from 0) between separators; empty when the text has fewer fields.
CString GetDelimitedField(const CString& text, int n, char separator);
int CountChar(const CString& text, char ch);
int CountChar(const std::string& text, char ch);
// Fields between separators, empty ones included; an empty text gives none.
std::vector<std::string> SplitStdString(const std::string& text, char separator);
// As SplitStdString, a field ending at any of the separators.
std::vector<std::string> SplitStdStringAny(const std::string& text, const std::string& separators);
// -1, 0 or 1, comparing ASCII upper-case forms; a shorter prefix sorts first.
int CompareNoCase(const std::string& a, const std::string& b);
// Position of the first occurrence ignoring case, -1 when absent.
int FindNoCase(const CString& text, const CString& sought);
// The text padded to width (cut to it as well with cut); right-aligned keeps the end.
CString FitText(const CString& text, int width, bool cut, bool rightAlign);
// The text cut to at most maxLength characters, at a space where there is one.
CString ShortenText(const char* text, int maxLength);
