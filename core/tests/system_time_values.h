/*
 * Builds a SYSTEMTIME in one call, with the time of day defaulting to midnight.
 */
#pragma once
// Test support: a SYSTEMTIME from its calendar fields (weekday left 0).
#include "platform/win/win_types.h"

inline SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour = 0, int minute = 0,
                                 int second = 0, int milliseconds = 0)
{
    SYSTEMTIME st{};
    // The casts narrow to 16 unsigned bits without a range check, so -1 would become 65535.
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(milliseconds);
    return st;
}
