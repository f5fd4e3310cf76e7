#pragma once
// Reads of settings the programs use only within a range. A missing value
// gives the fallback without a word; a value of another kind (a text where a
// number belongs, a number where a text belongs) or outside the range gives
// the fallback and one line through `say`:
//   [E] Ignored <name> <value>: not <what is accepted>, <fallback> is used
// Texts are shown in double quotes.
#include "platform/mfc/cstring.h"

#include <functional>

class ISettingsProvider;

using SettingRefusalSink = std::function<void(const CString& line)>;

// An integer from least to most (both included).
int ReadCheckedInt(ISettingsProvider& provider, const char* name, int fallback, int least, int most,
                   const SettingRefusalSink& say);

// A text that `accept` takes; `accepted` says what that is ("a dotted IPv4
// address") and `fallbackText` how the line names the fallback.
CString ReadCheckedText(ISettingsProvider& provider, const char* name, const CString& fallback,
                        const std::function<bool(const CString&)>& accept, const char* accepted,
                        const char* fallbackText, const SettingRefusalSink& say);
