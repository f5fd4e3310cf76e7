#pragma once
// CVYKTime: a point in time as a Modified Julian Day and the seconds within it.
#include "core/serializable.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// Plain form of a time in shared memory and fixed records.
struct TimeRecord
{
    std::int32_t day = 0;
    std::uint32_t reserved = 0;
    double seconds = 0.0;
};

// Same layout with the GPS week and the seconds of the week.
struct GpsTimeRecord
{
    std::int32_t week = 0;
    std::uint32_t reserved = 0;
    double seconds = 0.0;
};

static_assert(sizeof(TimeRecord) == 16 && offsetof(TimeRecord, seconds) == 8);
static_assert(sizeof(GpsTimeRecord) == 16 && offsetof(GpsTimeRecord, seconds) == 8);

struct DateParts
{
    int day = 0;
    int month = 0;
    int year = 0;
};

struct TimeParts
{
    double seconds = 0.0;
    int minute = 0;
    int hour = 0;
};

struct DateTimeParts
{
    double seconds = 0.0;
    int minute = 0;
    int hour = 0;
    int day = 0;
    int month = 0;
    int year = 0;
};

namespace VykTimeConst {
constexpr std::int32_t kUnixEpochDay = 40587;
constexpr std::int32_t kGpsEpochDay = 44244;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kSecondsPerHalfDay = 43200.0;
constexpr double kSecondsPerWeek = 604800.0;
constexpr double kSecondsPerHalfWeek = 302400.0;
constexpr double kMeanYearDays = 365.2425;
// The days a time may name: 1400-01-01 to 9999-12-30, within the calendar of
// the date library even when the seconds of the last day run over (a leap
// second may take them up to 86401).
constexpr std::int32_t kMinDay = -167601;
constexpr std::int32_t kMaxDay = 2973482;
constexpr double kMaxSecondsOfDay = 86401.0;
} // namespace VykTimeConst

class CVYKTime : public Vyk::ISerializable
{
public:
    CVYKTime() = default;
    CVYKTime(const CVYKTime& other) = default;
    explicit CVYKTime(const TimeRecord& record);
    explicit CVYKTime(const GpsTimeRecord& record);
    explicit CVYKTime(double unixSeconds);
    explicit CVYKTime(const std::tm& calendar);
    CVYKTime(int year, int month, int day, int hour, int minute, double second);
    CVYKTime(int year, int dayOfYear, int hour, int minute, double second);
    CVYKTime(int year, double fraction, bool meanYear);
    CVYKTime(int hour, int minute, double second);
    // Parses "2024-03-05 12:34:56.25", "20240305T123456", "2024-03-05T12:34:56"
    // or "2024-03-05" (also "2024-Mar-05" and "2024/03/05"). Throws
    // std::invalid_argument for any other text or a date outside 1400 to 9999.
    explicit CVYKTime(const std::string& text);
    ~CVYKTime() override = default;

    CVYKTime& operator=(const CVYKTime& other) = default;

    std::int32_t GetDay() const { return m_day; }
    double GetSeconds() const { return m_seconds; }
    bool IsValid() const { return m_seconds > -1.0; }
    // The one valid range, checked where a time enters from outside (archives,
    // buffers, texts): the invalid time, or a day within kMinDay..kMaxDay and
    // seconds within 0..kMaxSecondsOfDay. Getters and texts treat a time
    // outside it as invalid; setters whose day would leave int32 give the
    // invalid time.
    bool IsInRange() const;
    void SetInvalid() { *this = CVYKTime(); }

    // Setters. Only those that say so bring the seconds into 0..86400.
    void SetRecord(const TimeRecord& record);
    void SetGps(const GpsTimeRecord& record);
    void SetGpsWeekSeconds(int week, double secondsOfWeek);
    void SetTm(const std::tm& calendar);
    std::int32_t SetDateTime(int year, int month, int day, double secondsOfDay);
    std::int32_t SetDateTime(int year, int month, int day, int hour, int minute, double second);
    std::int32_t SetDayOfYear(int year, int dayOfYear, int hour, int minute, double second);
    std::int32_t SetDecimalYear(int year, double fraction, bool meanYear);
    std::int32_t SetDecimalYear(double decimalYear);
    std::int32_t SetUnixSeconds(double unixSeconds);
    void SetTotalSeconds(double totalSeconds);
    int SetTimeOfDayNear(const CVYKTime& reference, int hour, int minute, double second);
    int SetTimeOfDayNear(const CVYKTime& reference, double secondsOfDay);
    void SetNowUtc();
    void SetNowLocal();
    void TruncateSeconds(int step);
    void AddHours(int hours);
    int AlignDayTo(const CVYKTime& reference);
    int AlignGpsWeekTo(const GpsTimeRecord& reference);
    int AlignGpsWeekTo(const CVYKTime& reference);
    CVYKTime Normalise();

    // Reading; an invalid time gives zeros.
    void GetRecord(TimeRecord& record) const;
    void GetGps(GpsTimeRecord& record) const;
    double ToMjd() const;
    double TotalSeconds() const;
    double TotalMinutes() const;
    double TotalHours() const;
    void GetDate(int& year, int& month, int& day) const;
    void GetDateTime(int& year, int& month, int& day, int& weekday, int& hour, int& minute,
                     double& second) const;
    void GetDateTimeMs(int& year, int& month, int& day, int& weekday, int& hour, int& minute,
                       int& second, int& millisecond) const;
    void GetTimeOfDay(int& hour, int& minute, double& second) const;
    void GetTimeOfDayUs(int& hour, int& minute, int& second, int& microsecond) const;
    DateParts GetDateParts() const;
    TimeParts GetTimeParts() const;
    DateTimeParts GetDateTimeParts() const;
    int DayOfYear() const;
    int DaysInYear() const;
    int DaysInMonth() const;
    double DecimalYear() const;
    void GetDecimalYear(int& year, double& fraction, bool meanYear) const;
    int Compare(const CVYKTime& other) const;

    CVYKTime operator+(double seconds) const;
    CVYKTime operator-(double seconds) const;
    CVYKTime& operator+=(double seconds);
    CVYKTime& operator-=(double seconds);
    double operator-(const CVYKTime& other) const;
    bool operator<(const CVYKTime& other) const { return *this - other < 0.0; }
    bool operator<=(const CVYKTime& other) const { return *this - other <= 0.0; }
    bool operator>(const CVYKTime& other) const { return *this - other > 0.0; }
    bool operator>=(const CVYKTime& other) const { return *this - other >= 0.0; }
    bool operator==(const CVYKTime& other) const
    {
        return m_seconds == other.m_seconds && m_day == other.m_day;
    }
    bool operator!=(const CVYKTime& other) const { return !(*this == other); }

    // Texts (time_text.cpp); "Invalid" for an invalid time unless said otherwise.
    std::string FormatTimeOfDay(int decimals = 3, char separator = ':') const;
    std::string FormatMjd(int decimals = 3) const;
    std::string FormatDateTime(int decimals = 3, char separator = ':') const;
    std::string FormatCompact(bool withDate, bool withTime) const;
    static std::string FormatDuration(double seconds, bool wholeSeconds);
    // Date-library forms; an invalid time shows as 1970-01-01 00:00:00.
    std::string ToSimpleString() const;
    std::string ToTimeOfDayString() const;
    std::string ToIsoString() const;
    std::string ToIsoExtendedString() const;
    std::string Format(const std::string& format) const;

    void serialize_to(Vyk::IArchive& archive, unsigned flags) const override;
    // A time outside the valid range raises ARCHIVE_GENERIC through the archive.
    void serialize_from(Vyk::IArchive& archive) override;

private:
    std::int32_t m_day = 0;
    double m_seconds = -1.0;
};

bool IsLeapYear(int year);
std::int32_t MjdFromDate(int year, int month, int day);
void DateFromMjd(std::int32_t mjd, int& year, int& month, int& day);
// The day before the 1st of January of the year.
std::int32_t JanuaryZeroDay(int year);
double SecondsFromHms(int hour, int minute, double second);
// Zeros for NaN or more than 1e9 seconds either way.
void HmsFromSeconds(double seconds, int& hour, int& minute, double& second);
double CurrentDecimalYear();
int CurrentYear();
CVYKTime TodayNoonUtc();
