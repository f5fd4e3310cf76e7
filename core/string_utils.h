#pragma once
// Free functions over byte texts (std::string, treated as single bytes) and
// wide texts (UTF-16 std::u16string): number text, printf-style formatting,
// comparison and search with or without case, substrings, replacement, path
// texts, case and word splitting. Number text always uses the classic locale.
#include <cstdarg>
#include <cstdint>
#include <locale>
#include <string>
#include <vector>

// Number to text. The notation is std::ios_base::scientific, std::ios_base::fixed,
// or anything else for general notation.
std::string ToString(double value, int precision);
std::u16string ToWString(double value, int precision);
std::string ToString(float value, int precision);
std::u16string ToWString(float value, int precision);
std::string ToString(double value, int precision, int notation);
std::u16string ToWString(double value, int precision, int notation);
std::string ToString(float value, int precision, int notation);
std::u16string ToWString(float value, int precision, int notation);
std::string IntToString(std::int32_t value);
std::u16string IntToWString(std::int32_t value);
std::string IntToString(std::int64_t value);
std::u16string IntToWString(std::int64_t value);

// Text to number: the leading number (after white space), or the fallback when
// nothing was read or the value does not fit.
std::int32_t StringToInt(const std::string& text, std::int32_t fallback);
std::int32_t StringToInt(const std::u16string& text, std::int32_t fallback);
std::int64_t StringToInt64(const std::string& text, std::int64_t fallback);
std::int64_t StringToInt64(const std::u16string& text, std::int64_t fallback);
double StringToDouble(const std::string& text, double fallback);
double StringToDouble(const std::u16string& text, double fallback);
// The last run of ASCII digits in the text (never its sign).
std::int32_t ExtractNumber(const std::string& text, std::int32_t fallback);
std::int32_t ExtractNumber(const std::u16string& text, std::int32_t fallback);

std::string Left(const std::string& text, std::size_t count);
std::string Right(const std::string& text, std::size_t count);
std::string Mid(const std::string& text, std::size_t position, std::size_t count);
std::string Mid(const std::string& text, std::size_t position);

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// Wide printf: the format and %s/%c arguments are UTF-16 (char16_t texts);
// other conversions follow printf.
std::u16string FormatWString(const char16_t* format, ...);
std::u16string FormatWStringV(const char16_t* format, va_list args);

bool StringEquals(const std::string& a, const std::string& b, bool ignoreCase);
bool StringEqualsStripped(const std::string& a, const std::string& b, bool ignoreCase, bool ignoreSpace,
                          bool ignorePunctuation);
bool EqualsOrPair(const std::string& a, const std::string& b, const std::string& x, const std::string& y,
                  bool ignoreCase);

bool Contains(const std::string& text, const std::string& part, bool ignoreCase);
bool ContainsStrings(const std::string& text, const std::vector<std::string>& parts, bool all, bool ignoreCase);
bool StartsWith(const std::string& text, const std::string& prefix, bool ignoreCase);
bool StartsWithAny(const std::string& text, const std::vector<std::string>& prefixes, bool ignoreCase);
bool EndsWith(const std::string& text, const std::string& suffix, bool ignoreCase);
bool EndsWithAny(const std::string& text, const std::vector<std::string>& suffixes, bool ignoreCase);

void ReplaceAll(std::string& text, const std::string& what, const std::string& with);
void ReplaceAll(std::u16string& text, const std::u16string& what, const std::u16string& with);
bool ReplaceSuffix(std::string& text, const std::string& suffix, const std::string& replacement);
bool ReplaceSuffix(std::u16string& text, const std::u16string& suffix, const std::u16string& replacement);

std::string NormalizePathSlashes(const std::string& path, bool trailingSlash);
std::u16string NormalizePathSlashes(const std::u16string& path, bool trailingSlash);
std::string JoinPath(const std::string& folder, const std::string& name);
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name);

std::string ToLower(const std::string& text);
std::u16string ToLower(const std::u16string& text);
// Upper-cases the first character and every one after white space, lower-cases the rest.
std::string ToTitleCase(const std::string& text, const std::locale& locale);
bool IsPrintableAscii(const std::string& text);
bool IsPrintableAscii(const std::u16string& text);
// Puts a space between a letter and a digit that meet: "ab12" -> "ab 12".
std::string SeparateLettersAndDigits(const std::string& text);
// SeparateLettersAndDigits, then split at every space, underscore and hyphen.
std::vector<std::string> SplitWords(const std::string& text);

// UTF-8 shorthands.
std::string ToUtf8(const std::u16string& text);
std::u16string FromUtf8(const std::string& text);
