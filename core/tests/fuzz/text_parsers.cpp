// The text parsers of times, dates and angles, and the formatters fed with
// what they parse (or with raw doubles). The first byte picks the parser; the
// rest is the text. Out-of-range numbers must be refused, never cast.
#include "core/angle_text.h"
#include "core/date_text.h"
#include "core/time_text.h"
#include "core/vyk_time.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace text_parsers_fuzz {
// The results are dropped here and in the formatters below: the calls are made only so that a
// crash, a sanitizer report or a stray exception shows up.
void FormatTime(const CVYKTime& time)
{
    FormatTimeOfDay(time, 3);
    FormatDateTime(time, 2);
    FormatMjd(time, 3);
    FormatCompact(time, true, true);
    time.ToIsoString();
    time.ToIsoExtendedString();
    time.ToSimpleString();
    time.FormatDateTime(3);
    int year = 0, month = 0, day = 0, weekday = 0, hour = 0, minute = 0, second = 0, ms = 0;
    time.GetDateTimeMs(year, month, day, weekday, hour, minute, second, ms);
}

void FormatSystemTime(const SYSTEMTIME& time)
{
    FormatDateTimeMs(&time, 3, true);
    FormatTimeDateMs(&time, 2, true);
    FormatIsoTime(time, 0, 1);
    FormatIsoTimeCompact(time, 5);
}

void FormatDegrees(double degrees)
{
    // The first flag alternates with the type, true for even and false for odd, so each type is
    // tried with one of its two values.
    for (int type = 0; type <= 14; ++type)
        FormatAngle(type, degrees, type % 2 == 0, true);
    FormatDms(degrees, 2, true);
    FormatDmsText(degrees, 3, false);
    FormatLatitudeDm(degrees, 4);
    FormatPositionDm(degrees, degrees, 2);
    DmsAngle angle{};
    DegreesToDms(degrees, true, angle, kDefaultCarryThreshold);
    FormatDms(3, angle, true, true);
}

// Takes up to eight bytes as the raw memory of a double, so NaN, infinities and huge values can
// occur. A shorter text leaves the remaining bytes zero, and an empty one gives 0. memcpy avoids a
// misaligned read.
double DoubleOf(const std::string& text)
{
    double value = 0;
    std::memcpy(&value, text.data(), std::min(text.size(), sizeof value));
    return value;
}

// Apart from the one try block below, an exception from a parser or formatter escapes and ends the
// run as a finding.
void Run(std::uint8_t selector, const std::string& text)
{
    // The remainder spreads all byte values over ten cases: 13 picks case 3, and 9 falls to the
    // default.
    switch (selector % 10) {
    case 0:
        FormatTime(ParseDate(text));
        break;
    case 1:
        FormatTime(ParseTimeOfDay(text));
        CVYKTime::FormatDuration(ParseSecondsOfDay(text), false);
        break;
    case 2:
        try {
            FormatTime(CVYKTime(text));
        } catch (const std::exception&) {
            // The date library refuses what it cannot read.
        }
        break;
    case 3: {
        SYSTEMTIME time{};
        double zone = 0;
        // Only an accepted text is formatted, as a refused one promises nothing about the contents
        // of time.
        if (ParseIsoTime(text.c_str(), time, &zone))
            FormatSystemTime(time);
        int h = 0, m = 0, s = 0, ms = 0;
        ParseClockText(text.c_str(), h, m, s, ms);
        break;
    }
    case 4:
        FormatSystemTime(ParseDateYmd(text.c_str()));
        FormatSystemTime(ParseDateDmy(text.c_str()));
        FormatSystemTime(ParseDateMdy(text.c_str()));
        FormatSystemTime(ParseDottedDate(text.c_str()));
        break;
    case 5:
        // The C string picks a different overload from case 1: this result goes to
        // FormatSystemTime, the other to FormatTime.
        FormatSystemTime(ParseTimeOfDay(text.c_str()));
        ParseSecondsOfDay(text.c_str());
        break;
    case 6: {
        double degrees = 0;
        if (ParseAngle(CString(text), degrees))
            FormatDegrees(degrees);
        DmsAngle angle{};
        if (ParseAngleToDms(CString(text), angle, true))
            FormatDmsAuto(5, angle, true);
        // ParseDms has no success flag, so whatever it returns for unreadable text must be fit for
        // formatting too.
        FormatDegrees(ParseDms(text));
        break;
    }
    case 7: {
        FormatDegrees(DmsTextToDegrees(text.c_str()));
        DmsTextToRadians(text.c_str());
        double degrees = 0;
        if (ParseLatitudeText(CString(text), degrees))
            FormatDegrees(degrees);
        if (ParseLongitudeText(CString(text), degrees))
            FormatDegrees(degrees);
        break;
    }
    case 8:
        // Raw numbers, as read from an archive.
        FormatDegrees(DoubleOf(text));
        CVYKTime::FormatDuration(DoubleOf(text), true);
        break;
    default: {
        // The pattern, a "|", then the name.
        const std::size_t bar = text.find('|');
        // The first bar splits the text, so "*.x|a.x" tests the name "a.x" against "*.x". The name
        // may contain more bars, the pattern cannot. Text without a bar is skipped.
        if (bar != std::string::npos)
            MatchWildcard(std::string_view(text).substr(bar + 1), std::string_view(text).substr(0, bar));
        break;
    }
    }
}
} // namespace text_parsers_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without this, data[0] would be read past the end and size - 1 would wrap around.
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.find('\0') != std::string::npos)
        return 0;  // the parsers take C texts
    text_parsers_fuzz::Run(data[0], text);
    return 0;
}
