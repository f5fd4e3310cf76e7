/*
 * Converts angles between decimal degrees, degree/minute/second records and text. Text output by
 * type number runs through FormatAngle: it picks a carry threshold for the type, DegreesToDms
 * splits the value, and FormatDms prints the parts with a format taken from the tables, which
 * share one index. The other direction has separate parsers with different tolerances: ParseAngle
 * wants semicolon-separated fields, the axis parsers take degrees and minutes separated by a
 * blank, and DmsTextToDegrees picks up to three numbers out of free text. The functions share only
 * constant tables, so there is no call order to keep.
 */
#include "core/angle_text.h"

#include "core/list_sink.h"
#include "core/text_helpers.h"
#include "core/unicode.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Row count of kNames, kFormats and kThresholds, which are indexed by the same type number. A new
// type needs a row in each of them and, unless it prints degrees, minutes, seconds and letter, its
// own case in FormatDms.
constexpr int kTypes = 15;

// Per type: latitude precise, latitude normal, longitude precise, longitude normal.
using Row = const char* const[4];

constexpr Row kNames[kTypes] = {
    {"dd;mm;ss.sssss H", "dd;mm;ss.sss H", "ddd;mm;ss.sssss H", "ddd;mm;ss.sss H"},
    {"dd;mm.mmmmmmm H", "dd;mm.mmmmm H", "ddd;mm.mmmmmmm H", "ddd;mm.mmmmm H"},
    {"+dd.ddddddddd", "+dd.ddddddd", "+ddd.ddddddddd", "+ddd.ddddddd"},
    {"dddmmss.sssH", "dddmmss.sssH", "dddmmss.sssH", "dddmmss.sssH"},
    {"dd;mm;ss.s H", "dd;mm;ss.s H", "ddd;mm;ss.s H", "ddd;mm;ss.s H"},
    {"dd;mm;ss.sssssss H", "dd;mm;ss.sssss H", "ddd;mm;ss.sssssss H", "ddd;mm;ss.sssss H"},
    {"dd;mm.mmmmmmmmm H", "dd;mm.mmmmmmm H", "ddd;mm.mmmmmmmmm H", "ddd;mm.mmmmmmm H"},
    {"+dd.ddddddddddd", "+dd.ddddddddd", "+ddd.ddddddddddd", "+ddd.ddddddddd"},
    {"+dd;mm;ss.sssss", "+dd;mm;ss.sss", "+ddd;mm;ss.sssss", "+ddd;mm;ss.sss"},
    {"+dd;mm.mmmmmmm", "+dd;mm.mmmmm", "+ddd;mm.mmmmmmm", "+ddd;mm.mmmmm"},
    {"dd;mm;ss.sssssH", "dd;mm;ss.sssH", "ddd;mm;ss.sssssH", "ddd;mm;ss.sssH"},
    {"+dd;mm;ss.sssssss", "+dd;mm;ss.sssss", "+ddd;mm;ss.sssssss", "+ddd;mm;ss.sssss"},
    {"ddmm.mmmmmm,H", "ddmm.mmmmmm,H", "dddmm.mmmmmm,H", "dddmm.mmmmmm,H"},
    {"dd mm.mmmmH", "dd mm.mmmmH", "ddd mm.mmmmH", "ddd mm.mmmmH"},
    {"+r.rrrrrrrrrrrr", "+r.rrrrrrrrrr", "+r.rrrrrrrrrrrr", "+r.rrrrrrrrrr"},
};

// The conversions in a row must match the arguments FormatDms passes for that type, since nothing
// checks them: type 12, for instance, gets an int, a double and a character. The number of
// decimals must also agree with the type's row in kNames and its carry threshold.
constexpr Row kFormats[kTypes] = {
    {"%2d;%02.2d;%08.5lf %1c", "%2d;%02.2d;%06.3lf %1c", "%3d;%02.2d;%08.5lf %1c", "%3d;%02.2d;%06.3lf %1c"},
    {"%2d;%010.7lf %1c", "%2d;%08.5lf %1c", "%3d;%010.7lf %1c", "%3d;%08.5lf %1c"},
    {"%13.9lf", "%11.7lf", "%14.9lf", "%12.7lf"},
    {"%3.3d%2.2d%06.3lf%1c", "%3.3d%2.2d%06.3lf%1c", "%3.3d%2.2d%06.3lf%1c", "%3.3d%2.2d%06.3lf%1c"},
    {"%2d;%2.2d;%04.1lf %1c", "%2d;%2.2d;%04.1lf %1c", "%3d;%2.2d;%04.1lf %1c", "%3d;%2.2d;%04.1lf %1c"},
    {"%2d;%02.2d;%010.7lf %1c", "%2d;%02.2d;%08.5lf %1c", "%3d;%02.2d;%010.7lf %1c", "%3d;%02.2d;%08.5lf %1c"},
    {"%2d;%012.9lf %1c", "%2d;%010.7lf %1c", "%3d;%012.9lf %1c", "%3d;%010.7lf %1c"},
    {"%15.11lf", "%13.9lf", "%16.11lf", "%14.9lf"},
    {"%+3d;%02.2d;%08.5lf", "%+3d;%02.2d;%06.3lf", "%+4d;%02.2d;%08.5lf", "%+4d;%02.2d;%06.3lf"},
    {"%+3d;%010.7lf", "%+3d;%08.5lf", "%+4d;%010.7lf", "%+4d;%08.5lf"},
    {"%02d;%02.2d;%08.5lf%1c", "%02d;%02.2d;%06.3lf%1c", "%03d;%02.2d;%08.5lf%1c", "%03d;%02.2d;%06.3lf%1c"},
    {"%+3d;%02.2d;%010.7lf", "%+3d;%02.2d;%08.5lf", "%+4d;%02.2d;%010.7lf", "%+4d;%02.2d;%08.5lf"},
    {"%2d%09.6lf,%1c", "%2d%09.6lf,%1c", "%3d%09.6lf,%1c", "%3d%09.6lf,%1c"},
    {"%2d %07.4lf%1c", "%2d %07.4lf%1c", "%3d %07.4lf%1c", "%3d %07.4lf%1c"},
    {"%15.12lf", "%13.10lf", "%15.12lf", "%13.10lf"},
};

// Carry thresholds in seconds, precise and normal, as the comparison sees them (single precision).
struct Threshold {
    float precise;
    float normal;
};

// Each finite limit is 60 seconds, or 3600 for the decimal degree types, less half a unit of the
// last printed digit. Three decimals of a second give 60 - 0.0005 = 59.9995; five decimals of a
// minute give 60 - 0.000005 * 60 = 59.9997. Types 2 and 7 have limits near 3600 that split seconds
// do not reach, and type 14 has infinity, so these are printed from the uncarried parts.
constexpr Threshold kThresholds[kTypes] = {
    {59.999995f, 59.9995f},          {59.999997f, 59.9997f},           {3599.9999982f, 3599.99982f},
    {59.9995f, 59.9995f},            {59.95f, 59.95f},                 {59.99999995f, 59.999995f},
    {59.99999997f, 59.999997f},      {3599.999999982f, 3599.9999982f}, {59.999995f, 59.9995f},
    {59.999997f, 59.9997f},          {59.999995f, 59.9995f},           {59.99999995f, 59.999995f},
    {59.99997f, 59.99997f},          {59.997f, 59.997f},               {INFINITY, INFINITY},
};

// Column is 0 or 1 for latitude and 2 or 3 for longitude, the odd one being the normal precision.
// A type outside the tables gives null, which callers turn into empty text.
const char* Entry(const Row* table, int type, bool latitude, bool precise)
{
    if (type < 0 || type >= kTypes)
        return nullptr;
    return table[type][(latitude ? 0 : 2) + (precise ? 0 : 1)];
}

bool IsNegativeLetter(char letter) { return letter == 'S' || letter == 'W' || letter == 's' || letter == 'w'; }

// The format is taken as a plain pointer because va_start must not be given a parameter of class
// or reference type.
CString FormatWith(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    return text;
}

// The whole field as an int; false for anything else.
bool WholeInt(const std::string& field, int& value)
{
    if (field.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // strtol stops at the first character it cannot use, so anything left at end means the field
    // was not purely a number. The INT_MIN and INT_MAX tests matter where long is wider than int;
    // value stays untouched on failure.
    const long v = std::strtol(field.c_str(), &end, 10);
    if (*end || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Overflow is not refused here: strtod then yields infinity, which ParseAngle drops with its final
// range test. Unlike WholeInt, this writes value even when it returns false.
bool WholeDouble(const std::string& field, double& value)
{
    if (field.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(field.c_str(), &end);
    return *end == '\0';
}

std::string TrimSpace(const std::string& s)
{
    const char* space = " \t\n\v\f\r";
    const auto first = s.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// Reads "deg[ min]" with the hemisphere letters of one axis.
bool ParseAxisText(const CString& text, double& out, char negative, char positive, bool latitude)
{
    // Example: "53 30,5 S" loses its S and sets the sign to -1, becomes "53 30.5 ", and gives -(53
    // + 30.5 / 60), about -53.5083. The output is written only on success.
    CString s(text);
    s.MakeUpper();
    s.Trim();
    double sign = 1;
    if (s.Find(negative, 1) > 0) {
        s.Remove(negative);
        sign = -1;
    } else if (s.Find('-') >= 0) {
        s.Remove('-');
        sign = -1;
    } else if (s.Find(positive, 1) > 0) {
        s.Remove(positive);
    }
    // A decimal comma is accepted too. This must come before strtod, because end points into the
    // buffer of s, which may not change until rest has been copied from it.
    s.Replace(',', '.');
    double value = 0;
    char* end = nullptr;
    const double leading = std::strtod(s, &end);
    if (s.Find(' ') < 0) {
        value = leading;
    } else {
        // The blank may be just the one before a removed letter: "12.5 N" leaves "12.5 ", so rest
        // is empty, the minutes are 0 and the result is 12.5.
        CString rest(end);
        rest.Trim();
        const double minutes = std::strtod(rest, nullptr);
        if (minutes >= 60)
            return false;
        value = leading + minutes / 60;
    }
    if (latitude) {
        const double result = sign * value;
        if (!(result >= -90 && result <= 90))
            return false;
        out = result;
        return true;
    }
    // Longitude is tested before the sign is applied and is not reduced to +-180: "350 E" gives
    // 350 and "200 W" gives -200.
    if (!(value >= -180 && value <= 360))
        return false;
    out = sign * value;
    return true;
}

CString FormatDm(double x, int decimals, const char* degreeFormat, char negative, char positive)
{
    if (!IsAngleInTextRange(x))
        return {};
    // Two integer digits, the point and the decimals, so that minutes are zero-padded: with 3
    // decimals the width is 6 and -12.5 as a latitude becomes "12 30.000 S".
    const int width = decimals > 0 ? decimals + 3 : 2;
    const double a = std::fabs(x);
    const double d = std::floor(a);
    CString text;
    text.Format(degreeFormat, static_cast<int>(d));
    text.AppendFormat(" %0*.*lf %c", width, decimals, (a - d) * 60, x < 0 ? negative : positive);
    return text;
}

// The negated comparisons let NaN count as in range, in contrast to IsAngleInTextRange, where NaN
// fails.
bool InRange(double value, double low, double high) { return !(value < low) && !(value > high); }

} // namespace

// Guards the conversions to int in this code: NaN compares false and is refused, as is infinity.
bool IsAngleInTextRange(double degrees) { return std::fabs(degrees) <= kMaxAngleDegrees; }

CString GetAngleFormatName(int type, bool latitude, bool precise)
{
    const char* name = Entry(kNames, type, latitude, precise);
    return name ? CString(name) : CString();
}

// Turns the name into an input pattern: "dd;mm;ss.sss H" becomes "##;##;##.### N" for a latitude.
// An unknown type gives an empty mask.
CString GetAngleFormatMask(int type, bool latitude, bool precise)
{
    CString mask = GetAngleFormatName(type, latitude, precise);
    for (char ch : {'d', 'm', 's', 'r', '+'})
        mask.Replace(ch, '#');
    mask.Replace('H', latitude ? 'N' : 'E');
    return mask;
}

CString GetAngleFormatString(int type, bool latitude, bool precise)
{
    const char* format = Entry(kFormats, type, latitude, precise);
    return format ? CString(format) : CString();
}

CString FormatAngle(int type, double degrees, bool latitude, bool precise)
{
    if (!IsAngleInTextRange(degrees))
        return {};
    float threshold = kDefaultCarryThreshold;
    if (type >= 0 && type < kTypes)
        threshold = precise ? kThresholds[type].precise : kThresholds[type].normal;
    // Example for type 0 in normal precision: 12.99999999 splits into 12, 59 and about 59.99996,
    // which reaches 59.9995, so it carries twice and prints "13;00;00.000 N" instead of
    // "12;59;60.000 N".
    DmsAngle angle{};
    DegreesToDms(degrees, latitude, angle, threshold);
    return FormatDms(type, angle, latitude, precise);
}

// Prints the record as it is, without carrying; the threshold must already have been applied by
// DegreesToDms.
CString FormatDms(int type, const DmsAngle& a, bool latitude, bool precise)
{
    const char* format = Entry(kFormats, type, latitude, precise);
    if (!format)
        return {};
    const double seconds = a.seconds;
    const double minutes = a.minutes + seconds / 60;
    CString text;
    switch (type) {
    // These types print decimal minutes, so the seconds are folded into them. Type 9 has no letter
    // in its format, and the surplus argument is ignored.
    case 1: case 6: case 12: case 13: case 9:
        text = FormatWith(format, a.degrees, minutes, a.hemisphere);
        break;
    case 2: case 7:
        text = FormatWith(format, DmsToDegrees(a));
        break;
    case 14: {
        const double value = a.degrees + a.minutes / 60.0 + seconds / 3600;
        text = FormatWith(format, (IsNegativeLetter(a.hemisphere) ? -value : value) * kDegreesToRadians);
        break;
    }
    default: // 0, 3, 4, 5, 10 and the signed 8, 11
        text = FormatWith(format, a.degrees, a.minutes, seconds, a.hemisphere);
        break;
    }
    const char upper = a.hemisphere >= 'a' && a.hemisphere <= 'z' ? static_cast<char>(a.hemisphere - 32) : a.hemisphere;
    // The sign of a signed type is set in the text because the degrees are held without one: 0
    // degrees 30 minutes south prints as +0 first, and an int could not express -0.
    if ((type == 8 || type == 9 || type == 11) && (upper == 'S' || upper == 'W'))
        text.Replace('+', '-');
    return text;
}

// Takes the axis from the letter: N and S in either case mean latitude, anything else longitude.
CString FormatDmsAuto(int type, const DmsAngle& angle, bool precise)
{
    const char upper = angle.hemisphere == 'n' ? 'N' : angle.hemisphere == 's' ? 'S' : angle.hemisphere;
    return FormatDms(type, angle, upper == 'N' || upper == 'S', precise);
}

char DegreesToDms(double degrees, bool latitude, DmsAngle& angle, float threshold)
{
    angle = DmsAngle{};
    const bool positive = degrees >= 0; // NaN counts as negative here
    angle.hemisphere = latitude ? (positive ? 'N' : 'S') : (positive ? 'E' : 'W');
    // Out of range, the record keeps zero parts but has its letter set.
    if (!IsAngleInTextRange(degrees))
        return angle.hemisphere;
    const double a = std::fabs(degrees);
    angle.degrees = static_cast<std::int32_t>(std::floor(a));
    const double m = (a - angle.degrees) * 60;
    angle.minutes = static_cast<std::int32_t>(std::floor(m));
    angle.seconds = static_cast<float>((m - angle.minutes) * 60);
    // Seconds carry first, since that may bring the minutes to 60, which then carry into the
    // degrees.
    if (angle.seconds >= threshold) {
        angle.seconds = 0;
        ++angle.minutes;
    }
    if (angle.minutes >= 60) {
        angle.minutes = 0;
        ++angle.degrees;
    }
    return angle.hemisphere;
}

// The axis flag is the reverse of the one DegreesToDms takes. The letter is set again afterwards
// only to make a difference for NaN.
DmsAngle DegreesToDmsRecord(double degrees, bool longitude, DmsAngle& angle)
{
    DegreesToDms(degrees, !longitude, angle, kDefaultCarryThreshold);
    const bool negative = degrees < 0; // NaN counts as positive here
    angle.hemisphere = longitude ? (negative ? 'W' : 'E') : (negative ? 'S' : 'N');
    return angle;
}

// A plain split without any carry: 12.99999999 stays 12, 59 and about 59.99996.
char DegreesToDmsParts(double degrees, bool latitude, int& d, int& m, float& s, char& letter)
{
    const bool positive = degrees >= 0;
    letter = latitude ? (positive ? 'N' : 'S') : (positive ? 'E' : 'W');
    d = m = 0;
    s = 0;
    if (!IsAngleInTextRange(degrees))
        return letter;
    const double a = std::fabs(degrees);
    d = static_cast<int>(std::floor(a));
    const double minutes = (a - d) * 60;
    m = static_cast<int>(std::floor(minutes));
    s = static_cast<float>((minutes - m) * 60);
    return letter;
}

double DmsToDegrees(const DmsAngle& angle)
{
    return DmsPartsToDegrees(angle.degrees, angle.minutes, angle.seconds, angle.hemisphere);
}

double DmsRecordToDegrees(const DmsAngle& angle) { return DmsToDegrees(angle); }

double DmsPartsToDegrees(int degrees, int minutes, float seconds, char letter)
{
    // Example: 12, 30, 36 and S give -(12 + 0.5 + 0.01) = -12.51. A letter other than S or W in
    // either case counts as positive.
    const double value = degrees + minutes / 60.0 + static_cast<double>(seconds) / 3600;
    return IsNegativeLetter(letter) ? -value : value;
}

double DmsToRadians(const DmsAngle& angle) { return DmsToDegrees(angle) * kDegreesToRadians; }

double DmsPartsToRadians(double degrees, double minutes, double seconds, char sign)
{
    const double value = ((seconds / 60 + minutes) / 60 + degrees) * kDegreesToRadians;
    return sign == '-' || IsNegativeLetter(sign) ? -value : value;
}

bool ParseAngle(const CString& text, double& degrees)
{
    degrees = 0;
    CString upper(text);
    upper.Trim();
    upper.MakeUpper();
    std::string s = AnsiToUtf8(upper);
    if (s.empty())
        return false;
    bool negative = false;
    // A minus and a letter S or W cancel each other: "-12;30 S" gives +12.5.
    if (s.front() == '-') {
        negative = true;
        s.erase(0, 1);
    }
    if (!s.empty() && std::strchr("NSEW", s.back())) {
        if (s.back() == 'S' || s.back() == 'W')
            negative = !negative;
        s.pop_back();
    }
    std::vector<std::string> fields = SplitStdString(s, ';');
    for (std::string& field : fields)
        field = TrimSpace(field);
    int d = 0, m = 0;
    double value = 0;
    // Only the last field may have a fraction. Minutes and seconds are not limited to 60, so
    // "12;90" gives 13.5; a sign left inside a field that makes it negative is refused.
    switch (fields.size()) {
    case 1:
        if (!WholeDouble(fields[0], value) || value < 0)
            return false;
        break;
    case 2: {
        double minutes = 0;
        if (!WholeInt(fields[0], d) || !WholeDouble(fields[1], minutes) || d < 0 || minutes < 0)
            return false;
        value = d + minutes / 60;
        break;
    }
    case 3: {
        double seconds = 0;
        if (!WholeInt(fields[0], d) || !WholeInt(fields[1], m) || !WholeDouble(fields[2], seconds) || d < 0 || m < 0 ||
            seconds < 0)
            return false;
        value = d + m / 60.0 + seconds / 3600;
        break;
    }
    default:
        return false;
    }
    if (!IsAngleInTextRange(value))
        return false;
    degrees = negative ? -value : value;
    return true;
}

// The letter of the result follows from the requested axis and the parsed sign, not from the
// letter in the text. On failure the record is zero with N or E.
bool ParseAngleToDms(const CString& text, DmsAngle& angle, bool latitude)
{
    angle = DmsAngle{};
    angle.hemisphere = latitude ? 'N' : 'E';
    double degrees = 0;
    if (!ParseAngle(text, degrees))
        return false;
    DegreesToDms(degrees, latitude, angle, kDefaultCarryThreshold);
    return true;
}

double DmsTextToDegrees(const char* text)
{
    if (!text)
        return 0;
    // The first sign character anywhere in the text decides. The number scan below skips to
    // digits, so the parts themselves are never negative.
    const char* signChar = std::strpbrk(text, "nNeEsSwW+-");
    const bool negative = signChar && std::strchr("-SWsw", *signChar);
    double parts[3] = {0, 0, 0};
    const char* p = text;
    // Numbers not found stay 0 and those after the third are ignored: "12 30 36 S" gives -12.51.
    for (double& part : parts) {
        p += std::strcspn(p, "0123456789");
        if (!*p)
            break;
        char* end = nullptr;
        part = std::strtod(p, &end);
        p = end;
    }
    const double value = parts[0] + parts[1] / 60 + parts[2] / 3600;
    if (!IsAngleInTextRange(value))
        return std::nan("");
    return negative ? -value : value;
}

double DmsTextToRadians(const char* text) { return DmsTextToDegrees(text) * kDegreesToRadians; }

bool ParseLatitudeText(const CString& text, double& degrees) { return ParseAxisText(text, degrees, 'S', 'N', true); }

bool ParseLongitudeText(const CString& text, double& degrees) { return ParseAxisText(text, degrees, 'W', 'E', false); }

CString FormatLatitudeDm(double degrees, int decimals) { return FormatDm(degrees, decimals, "%02d", 'S', 'N'); }

CString FormatLongitudeDm(double degrees, int decimals) { return FormatDm(degrees, decimals, "%03d", 'W', 'E'); }

CString FormatPositionDm(double latitude, double longitude, int decimals)
{
    return FormatLatitudeDm(latitude, decimals) + "  " + FormatLongitudeDm(longitude, decimals);
}

CString FormatDmsText(double degrees, int decimals, bool latitude)
{
    if (!IsAngleInTextRange(degrees))
        return {};
    const double a = std::fabs(degrees);
    int d = static_cast<int>(std::floor(a));
    const double m = (a - d) * 60;
    int minutes = static_cast<int>(std::floor(m));
    double seconds = (m - minutes) * 60;
    // The same half-unit rule as in kThresholds, computed for a free number of decimals: with 1
    // decimal the limit is 59.95.
    if (seconds >= 60 - 0.5 * std::pow(10.0, -decimals)) {
        seconds = 0;
        ++minutes;
    }
    if (minutes >= 60) {
        minutes -= 60;
        ++d;
    }
    const bool negative = degrees < 0;
    const char letter = latitude ? (negative ? 'S' : 'N') : (negative ? 'W' : 'E');
    const int width = decimals > 0 ? decimals + 3 : 2;
    CString text;
    text.Format("%2d;%02d;%0*.*lf%c", d, minutes, width, decimals, seconds, letter);
    return text;
}

bool IsValidLatitudeDms(const DmsAngle& angle)
{
    // strchr also finds the terminating zero of its string, so a zero letter needs its own test.
    if (!std::strchr("NnSs", angle.hemisphere) || angle.hemisphere == '\0')
        return false;
    return InRange(DmsToDegrees(angle), -90, 90);
}

bool IsValidLongitudeDms(const DmsAngle& angle)
{
    if (!std::strchr("EeWw", angle.hemisphere) || angle.hemisphere == '\0')
        return false;
    return InRange(DmsToDegrees(angle), -180, 180);
}

bool IsValidLatitude(double degrees) { return InRange(degrees, -90, 90); }

bool IsValidLongitude(double degrees) { return InRange(degrees, -180, 180); }

void FillPositionFormatCombo(Vyk::IListSink* list, int level)
{
    if (!list)
        return;
    list->ResetContent();
    for (const int type : {5, 0, 6, 1, 7, 2}) {
        // Below level 1 only types 0, 1 and 2 are offered; from level 2 on the names show the
        // precise patterns.
        if (type >= 5 && level < 1)
            continue;
        const int index = list->AddString(GetAngleFormatName(type, false, level >= 2));
        // The type is kept as item data because the position in the list differs from the type
        // number.
        list->SetItemData(index, static_cast<std::uintptr_t>(type));
    }
}
