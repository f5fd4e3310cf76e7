#pragma once
// CTime: seconds since 1970-01-01 00:00 UTC (signed 64-bit), broken down in
// the local time zone of the process (TZ). CTimeSpan: a signed number of
// seconds. Both archive as their signed 64-bit count.
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <compare>
#include <cstdint>
#include <ctime>

class CArchive;

class CTimeSpan
{
public:
    constexpr CTimeSpan() noexcept = default;
    constexpr CTimeSpan(std::int64_t seconds) noexcept : m_span(seconds) {}
    constexpr CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept
        : m_span(((static_cast<std::int64_t>(lDays) * 24 + nHours) * 60 + nMins) * 60 + nSecs)
    {
    }

    constexpr std::int64_t GetDays() const noexcept { return m_span / 86400; }
    constexpr std::int64_t GetTotalHours() const noexcept { return m_span / 3600; }
    constexpr LONG GetHours() const noexcept { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    constexpr std::int64_t GetTotalMinutes() const noexcept { return m_span / 60; }
    constexpr LONG GetMinutes() const noexcept { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    constexpr std::int64_t GetTotalSeconds() const noexcept { return m_span; }
    constexpr LONG GetSeconds() const noexcept { return static_cast<LONG>(m_span - GetTotalMinutes() * 60); }
    constexpr std::int64_t GetTimeSpan() const noexcept { return m_span; }

    // %D days, %H hours (0-23), %M minutes, %S seconds, %% a percent sign.
    CString Format(const char* pszFormat) const;

    constexpr CTimeSpan operator+(CTimeSpan o) const noexcept { return m_span + o.m_span; }
    constexpr CTimeSpan operator-(CTimeSpan o) const noexcept { return m_span - o.m_span; }
    constexpr CTimeSpan& operator+=(CTimeSpan o) noexcept { m_span += o.m_span; return *this; }
    constexpr CTimeSpan& operator-=(CTimeSpan o) noexcept { m_span -= o.m_span; return *this; }
    constexpr CTimeSpan operator-() const noexcept { return -m_span; }
    constexpr auto operator<=>(const CTimeSpan&) const noexcept = default;

private:
    std::int64_t m_span = 0;
};

class CTime
{
public:
    constexpr CTime() noexcept = default;
    constexpr CTime(std::int64_t time) noexcept : m_time(time) {}
    // Local time; nDST < 0 lets the C library decide whether DST is in force.
    // Throws CInvalidArgException* for a date it cannot represent.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    // The fields of a local time (milliseconds dropped).
    CTime(const SYSTEMTIME& st, int nDST = -1);
    // A file time is a UTC instant (100 ns steps since 1601); sub-seconds dropped.
    explicit CTime(const FILETIME& ft) noexcept;

    static CTime GetCurrentTime();

    constexpr std::int64_t GetTime() const noexcept { return m_time; }
    // Broken-down time; nullptr when the time cannot be broken down.
    struct tm* GetLocalTm(struct tm* ptm) const;
    struct tm* GetGmtTm(struct tm* ptm) const;

    int GetYear() const;
    int GetMonth() const;      // 1-12
    int GetDay() const;        // 1-31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday
    // Local time; false when the time cannot be broken down.
    bool GetAsSystemTime(SYSTEMTIME& st) const;

    // strftime codes, local time / UTC. "%#" (no leading zeros on Windows)
    // is accepted and read as "%-".
    CString Format(const char* pszFormat) const;
    CString FormatGmt(const char* pszFormat) const;

    constexpr CTimeSpan operator-(CTime o) const noexcept { return m_time - o.m_time; }
    constexpr CTime operator+(CTimeSpan s) const noexcept { return m_time + s.GetTimeSpan(); }
    constexpr CTime operator-(CTimeSpan s) const noexcept { return m_time - s.GetTimeSpan(); }
    constexpr CTime& operator+=(CTimeSpan s) noexcept { m_time += s.GetTimeSpan(); return *this; }
    constexpr CTime& operator-=(CTimeSpan s) noexcept { m_time -= s.GetTimeSpan(); return *this; }
    constexpr auto operator<=>(const CTime&) const noexcept = default;

private:
    int LocalField(int std::tm::*field) const;

    std::int64_t m_time = 0;
};

CArchive& operator<<(CArchive& ar, CTime time);
CArchive& operator>>(CArchive& ar, CTime& rtime);
CArchive& operator<<(CArchive& ar, CTimeSpan span);
CArchive& operator>>(CArchive& ar, CTimeSpan& rspan);
