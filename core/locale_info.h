#pragma once
// The small locale layer that stands in for the Windows user and system
// locales: separators, date and time pictures, and the picture formatting of
// GetDateFormat / GetTimeFormat. Defaults are those of an English (US) system;
// one setting serves as both user and system locale.
#include "platform/win/win_types.h"

#include <optional>
#include <string>

// Flags of the date and time formatting, with the Windows values.
constexpr DWORD DATE_SHORTDATE = 0x00000001;
constexpr DWORD DATE_LONGDATE = 0x00000002;
constexpr DWORD DATE_YEARMONTH = 0x00000008;
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x00000001;
constexpr DWORD TIME_NOSECONDS = 0x00000002;
constexpr DWORD TIME_NOTIMEMARKER = 0x00000004;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x00000008;

namespace Vyk {

struct LocaleInfo
{
    std::string decimalSeparator = ".";
    std::string thousandSeparator = ",";
    int groupSize = 3; // digits per group; 0 means no grouping
    std::string shortDate = "M/d/yyyy";
    std::string longDate = "dddd, MMMM d, yyyy";
    std::string yearMonth = "MMMM yyyy";
    std::string timeFormat = "h:mm:ss tt";
    std::string timeSeparator = ":";
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";
};

// A copy of the process-wide locale; safe from any thread.
LocaleInfo CurrentLocale();
void SetCurrentLocale(const LocaleInfo& locale);
void ResetCurrentLocale();

// The date under a picture ("d", "dd", "ddd", "dddd", "M" ... "MMMM", "y",
// "yy", "yyyy", "g", quoted literals), or, without a picture, under the
// picture the flags select. Empty when the date is not a valid calendar date,
// as the system rejects it.
std::optional<std::string> FormatLocaleDate(const SYSTEMTIME& date, DWORD flags,
                                            const char* picture = nullptr);
// The same for a time of day ("h", "hh", "H", "HH", "m", "mm", "s", "ss",
// "t", "tt"); the flags drop fields with the separators before them.
std::optional<std::string> FormatLocaleTime(const SYSTEMTIME& time, DWORD flags,
                                            const char* picture = nullptr);

} // namespace Vyk
