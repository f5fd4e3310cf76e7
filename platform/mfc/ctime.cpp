/*
 * Converts between a signed count of seconds and calendar fields, text and archive values. The
 * constructors turn local fields or a file time into the count, through mktime or plain
 * arithmetic; the getters and the format methods go the other way and break the count down afresh
 * on each call with localtime_r or gmtime_r. A time that cannot be broken down gives a null tm,
 * which the callers turn into a 0 field, false or an empty string.
 */
#include "platform/mfc/ctime.h"

#include "platform/mfc/carchive.h"
#include "platform/mfc/cexception.h"
#include "platform/win/system_time.h"

#include <chrono>
#include <string>

namespace
{
// "%#d" asks Windows for no leading zero; glibc spells that "%-d".
std::string ToStrftimeFormat(const char* pszFormat)
{
    std::string format = pszFormat ? pszFormat : "";
    for (size_t i = 0; i + 1 < format.size(); ++i)
    {
        if (format[i] != '%')
            continue;
        if (format[i + 1] == '#')
            format[i + 1] = '-';
        // Steps over the character after the percent sign, so the second half of "%%" does not
        // start a new code: "%%#d" stays as it is.
        ++i;
    }
    return format;
}

CString FormatTm(const struct tm* ptm, const char* pszFormat)
{
    if (!ptm || !pszFormat || !*pszFormat)
        return CString();
    const std::string format = ToStrftimeFormat(pszFormat);
    std::string out(128, '\0');
    for (;;)
    {
        // strftime returns 0 both when the buffer is too small and when the text is empty, so the
        // buffer doubles only up to a limit. For a two-byte format the limit is 384: sizes 128 and
        // 256 are retried, and 512 gives up with an empty string.
        const size_t n = std::strftime(out.data(), out.size(), format.c_str(), ptm);
        // 0 is also the honest result of a format that yields nothing.
        if (n > 0 || out.size() > 64 * format.size() + 256)
        {
            out.resize(n);
            return CString(std::move(out));
        }
        out.resize(out.size() * 2);
    }
}
} // namespace

CString CTimeSpan::Format(const char* pszFormat) const
{
    CString out;
    if (!pszFormat)
        return out;
    for (const char* p = pszFormat; *p; ++p)
    {
        if (*p != '%' || !p[1])
        {
            out += *p;
            continue;
        }
        // An unknown code keeps its percent sign, and a lone one at the end of the format was
        // copied above. 93784 seconds as "%D %H:%M:%S" give "1 02:03:04".
        switch (*++p)
        {
        case 'D': out.AppendFormat("%lld", static_cast<long long>(GetDays())); break;
        case 'H': out.AppendFormat("%02d", static_cast<int>(GetHours())); break;
        case 'M': out.AppendFormat("%02d", static_cast<int>(GetMinutes())); break;
        case 'S': out.AppendFormat("%02d", static_cast<int>(GetSeconds())); break;
        case '%': out += '%'; break;
        default:
            out += '%';
            out += *p;
        }
    }
    return out;
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    struct tm t{};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    t.tm_isdst = nDST < 0 ? -1 : (nDST > 0 ? 1 : 0);
    // mktime would carry a field that is out of range into the next one, hour 24 into the
    // following day, so the ranges are checked first.
    if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour < 0 || nHour > 23 || nMin < 0 || nMin > 59 ||
        nSec < 0 || nSec > 59)
        AfxThrowInvalidArgException();
    const time_t result = std::mktime(&t);
    if (result == static_cast<time_t>(-1) && !(t.tm_year == 69 && t.tm_mon == 11 && t.tm_mday == 31))
        AfxThrowInvalidArgException();
    m_time = result;
}

CTime::CTime(const SYSTEMTIME& st, int nDST)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST)
{
}

CTime::CTime(const FILETIME& ft) noexcept
{
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    constexpr std::int64_t kEpochDifference = 11'644'473'600;  // 1601 to 1970, in seconds
    // Joins the two 32-bit halves before dividing; 116444736000000000 ticks come to 11644473600
    // seconds since 1601 and so to m_time 0.
    const auto ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                                 ft.dwLowDateTime);
    m_time = ticks / kTicksPerSecond - kEpochDifference;
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t{};
    if (!GetLocalTm(&t))
        return false;
    st = SystemTimeFromTm(t);
    return true;
}

CTime CTime::GetCurrentTime()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    const time_t t = static_cast<time_t>(m_time);
    return ptm ? localtime_r(&t, ptm) : nullptr;
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    const time_t t = static_cast<time_t>(m_time);
    return ptm ? gmtime_r(&t, ptm) : nullptr;
}

int CTime::LocalField(int std::tm::*field) const
{
    struct tm t{};
    // A time that cannot be broken down yields 0 here, which GetYear turns into 1900 and GetMonth
    // into 1.
    return GetLocalTm(&t) ? t.*field : 0;
}

int CTime::GetYear() const
{
    return LocalField(&std::tm::tm_year) + 1900;
}

int CTime::GetMonth() const
{
    return LocalField(&std::tm::tm_mon) + 1;
}

int CTime::GetDay() const
{
    return LocalField(&std::tm::tm_mday);
}

int CTime::GetHour() const
{
    return LocalField(&std::tm::tm_hour);
}

int CTime::GetMinute() const
{
    return LocalField(&std::tm::tm_min);
}

int CTime::GetSecond() const
{
    return LocalField(&std::tm::tm_sec);
}

int CTime::GetDayOfWeek() const
{
    return LocalField(&std::tm::tm_wday) + 1;
}

CString CTime::Format(const char* pszFormat) const
{
    struct tm t{};
    return FormatTm(GetLocalTm(&t), pszFormat);
}

CString CTime::FormatGmt(const char* pszFormat) const
{
    struct tm t{};
    return FormatTm(GetGmtTm(&t), pszFormat);
}

CArchive& operator<<(CArchive& ar, CTime time)
{
    return ar << static_cast<std::int64_t>(time.GetTime());
}

CArchive& operator>>(CArchive& ar, CTime& rtime)
{
    // Read into a local first, so a read that throws leaves rtime as it was.
    std::int64_t t = 0;
    ar >> t;
    rtime = CTime(t);
    return ar;
}

CArchive& operator<<(CArchive& ar, CTimeSpan span)
{
    return ar << static_cast<std::int64_t>(span.GetTimeSpan());
}

CArchive& operator>>(CArchive& ar, CTimeSpan& rspan)
{
    std::int64_t s = 0;
    ar >> s;
    rspan = CTimeSpan(s);
    return ar;
}
