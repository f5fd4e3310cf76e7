#pragma once
// Reads of settings the programs use only within a range. A missing value
// gives the fallback without a word; a value of another kind (a text where a
// number belongs, a number where a text belongs, a binary value of another
// size) or outside the range gives the fallback and one line through `say`:
//   [E] Ignored <name> <value>: not <what is accepted>, <fallback> is used
// Texts are shown in double quotes, 4-byte numbers as signed whole numbers,
// binary values of another size as "(<n> bytes)".
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"

#include <cstddef>
#include <functional>

class ISettingsProvider;

using SettingRefusalSink = std::function<void(const CString& line)>;

// An integer from least to most (both included).
int ReadCheckedInt(ISettingsProvider& provider, const char* name, int fallback, int least, int most,
                   const SettingRefusalSink& say);

// An unsigned 32-bit number from least to most (both included), shown
// unsigned.
unsigned ReadCheckedUnsigned(ISettingsProvider& provider, const char* name, unsigned fallback, unsigned least,
                             unsigned most, const SettingRefusalSink& say);

// A switch: a stored bool (one byte) or a whole number, either 0 or 1.
bool ReadCheckedBool(ISettingsProvider& provider, const char* name, bool fallback, const SettingRefusalSink& say);

// A finite double (8 bytes) from least to most (both included).
double ReadCheckedDouble(ISettingsProvider& provider, const char* name, double fallback, double least, double most,
                         const SettingRefusalSink& say);

// Any finite double (8 bytes): a NaN or an infinity is no value.
double ReadCheckedFiniteDouble(ISettingsProvider& provider, const char* name, double fallback,
                               const SettingRefusalSink& say);

// As ReadCheckedInt, but a number above most gives most, said the same way:
// for limits where a larger value can only mean the largest.
int ReadCheckedIntAtMost(ISettingsProvider& provider, const char* name, int fallback, int least, int most,
                         const SettingRefusalSink& say);

// A binary record of exactly size bytes that `accept` takes (it sees the
// bytes; an empty `accept` takes any): true with the record in data. False
// with data untouched when the value is missing (without a word), of another
// kind or size, or refused; `accepted` says what is taken ("a window
// placement record") and `fallbackText` what is used instead.
bool ReadCheckedBinary(ISettingsProvider& provider, const char* name, void* data, std::size_t size,
                       const std::function<bool(const void*)>& accept, const char* accepted, const char* fallbackText,
                       const SettingRefusalSink& say);

// A byte array as WriteByteArray stores it (a size companion and the bytes)
// that `accept` takes: true with it in value. False with value empty when
// neither is stored (without a word), or when they do not read as one array
// or are refused (one line).
bool ReadCheckedByteArray(ISettingsProvider& provider, const char* name, CByteArray& value,
                          const std::function<bool(const CByteArray&)>& accept, const char* accepted,
                          const char* fallbackText, const SettingRefusalSink& say);

// A text that `accept` takes; `accepted` says what that is ("a dotted IPv4
// address") and `fallbackText` how the line names the fallback.
CString ReadCheckedText(ISettingsProvider& provider, const char* name, const CString& fallback,
                        const std::function<bool(const CString&)>& accept, const char* accepted,
                        const char* fallbackText, const SettingRefusalSink& say);

// The refusal line itself, for a value the caller checks on its own (one
// that needs more than the store, such as a host's own addresses).
void SayIgnoredSetting(const SettingRefusalSink& say, const char* name, const CString& value, const CString& accepted,
                       const CString& fallback);
