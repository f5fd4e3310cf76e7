/*
 * Turns sizes, times, distances, bearings and error codes into display text, reads numbers back
 * out of text, and computes message checksums. Most public functions are thin layers over shared
 * helpers: data sizes meet in FormatKilobytes, hex parsing in ParseHexDigits, decimal clean-up in
 * TrimTrailingZeros, and appended checksums in ChecksumText. Digit grouping and the decimal
 * separator follow the current locale. The one table that changes at run time holds the string
 * resources; it is guarded by a mutex, and a text has to be registered before it can be loaded.
 */
#include "core/number_text.h"

#include "core/hresult_error.h"
#include "core/locale_info.h"
#include "core/special_characters.h"
#include "core/unicode.h"
#include "platform/win/last_error.h"
#include "platform/win/never_destroyed.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

namespace {

// The system's message table, for the codes our platform layer reports.
const std::map<DWORD, const char*>& SystemMessages()
{
    // Built once, on the first call, and constant afterwards, so lookups need no lock.
    static const std::map<DWORD, const char*> messages = {
        {0, "The operation completed successfully."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {5, "Access is denied."},
        {6, "The handle is invalid."},
        {8, "Not enough memory resources are available to process this command."},
        {50, "The request is not supported."},
        {80, "The file exists."},
        {87, "The parameter is incorrect."},
        {111, "The file name is too long."},
        {122, "The data area passed to a system call is too small."},
        {183, "Cannot create a file when that file already exists."},
        {234, "More data is available."},
        {259, "No more data is available."},
        {1460, "This operation returned because the timeout period expired."},
        {10054, "An existing connection was forcibly closed by the remote host."},
        {10060, "A connection attempt failed because the connected party did not properly respond after a period of "
                "time, or established connection failed because connected host has failed to respond."},
        {10061, "No connection could be made because the target machine actively refused it."},
    };
    return messages;
}

// The mutex guards texts; loading and registering both hold it while they touch the map.
struct StringResources {
    std::mutex mutex;
    std::map<UINT, CString> texts;
};

// Never destroyed: a thread still running at exit may load a text.
StringResources& Resources()
{
    static win::NeverDestroyed<StringResources> resources;
    return *resources;
}

// The system locale's number formatting of a whole number: digit groups only.
CString GroupDigits(ULONGLONG value)
{
    const Vyk::LocaleInfo locale = Vyk::CurrentLocale();
    const std::string digits = std::to_string(value);
    // A size of 0 or less means no grouping, and returning here also keeps the modulo below from
    // dividing by zero.
    if (locale.groupSize <= 0)
        return CString(digits);
    std::string out;
    const auto group = static_cast<std::size_t>(locale.groupSize);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in "1234567" with groups of 3, separators go before
        // index 1 (6 left) and index 4 (3 left), giving 1,234,567 where the separator is a comma.
        // The i > 0 test prevents a leading one for "123456".
        if (i > 0 && (digits.size() - i) % group == 0)
            out += locale.thousandSeparator;
        out.push_back(digits[i]);
    }
    return CString(out);
}

// The full form rounds up to whole KB with digit groups, so 1 byte shows as "1KB". The compact
// form shows one decimal in KB, MB or GB: 1536 KB becomes "1.5MB". GB is the largest unit, so
// bigger values just grow.
CString FormatKilobytes(double kb, bool compact)
{
    CString text;
    if (!compact) {
        text.Format("%sKB", GroupDigits(static_cast<ULONGLONG>(std::ceil(kb))).GetString());
        return text;
    }
    const char* unit = "KB";
    if (kb >= 1024) {
        kb /= 1024;
        unit = "MB";
        if (kb >= 1024) {
            kb /= 1024;
            unit = "GB";
        }
    }
    text.Format("%.1lf%s", kb, unit);
    return text;
}

// Seconds since 1970 of a local time, as the framework's time type converts it.
std::int64_t LocalSeconds(const SYSTEMTIME& t)
{
    // Years before 1900, such as in an all-zero SYSTEMTIME, count as second 0 instead of an error;
    // 1900 to 1969 and out-of-range fields throw.
    if (t.wYear < 1900)
        return 0;
    // The day is only held to 1 to 31, whatever the month; mktime carries any excess over, so 31
    // April becomes 1 May.
    if (t.wYear < 1970 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 || t.wHour > 23 ||
        t.wMinute > 59 || t.wSecond > 59)
        throw Vyk::hresult_error(E_FAIL, "invalid time");
    std::tm tm{};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    // Lets mktime work out whether daylight saving applies, so a duration across a clock change
    // counts the time that really passed.
    tm.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&tm);
    if (seconds == static_cast<std::time_t>(-1))
        throw Vyk::hresult_error(E_INVALIDARG, "time out of range");
    return seconds;
}

// One set of printf formats, each taking one int. The zero texts are appended as they stand when a
// part is 0; days have none because they are left out then.
struct DurationStyle {
    const char* days;
    const char* hours;
    const char* zeroHours;
    const char* minutes;
    const char* zeroMinutes;
    const char* seconds;
};

const DurationStyle& StyleOf(int style)
{
    // Rows 0 to 3 serve styles 1 to 4, and the last row serves every other number. 3661 seconds
    // read 01h01'01" in style 1, "1h 1m 1s" in style 3 and "01:01:01" in the last row.
    static const DurationStyle styles[] = {
        {"%d d ", "%02dh", "00h", "%02d'", "00'", "%02d\""},
        {"%dd ", "%dh ", "0h ", "%d' ", "0' ", "%d\""},
        {"%dd ", "%dh ", "0h ", "%dm ", "0m ", "%ds"},
        {"%d day ", "%dhr ", "", "%dmin ", "0min ", "%dsec"},
        {"%d d ", "%02d:", "00:", "%02d:", "00:", "%02d"},
    };
    return styles[style >= 1 && style <= 4 ? style - 1 : 4];
}

// A plain range test: unlike std::isdigit it accepts negative char values and does not depend on
// the locale.
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Expects upper-case digits: subtracting 55 turns 'A' (65) into 10. "1F" gives 1, then 1 * 16 + 15
// = 31. The result wraps at 32 bits, so of a longer number the last eight digits remain. Null or
// empty text gives 0.
DWORD ParseHexDigits(const char* text)
{
    DWORD r = 0;
    for (const char* p = text; p && *p; ++p) {
        const int ch = static_cast<signed char>(*p);
        const int digit = IsDigit(*p) ? ch - 48 : ch - 55;
        r = r * 16 + static_cast<unsigned char>(digit);
    }
    return r;
}

CString Trimmed(const char* text)
{
    CString s(text);
    s.Trim();
    return s;
}

// Works on the half-open range from begin up to but not including end; an empty range gives 0.
int XorOf(const char* begin, const char* end)
{
    int sum = 0;
    for (const char* p = begin; p < end; ++p)
        sum ^= static_cast<signed char>(*p);
    return sum;
}

const unsigned short* Crc16Table()
{
    // The initialiser runs once, even with several threads. The array inside it is static as well,
    // so the pointer stays valid after the lambda returns. Each entry is one byte value put
    // through eight shifts, which lets ChecksumText take a whole byte per step.
    static const auto table = [] {
        static unsigned short t[256];
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i;
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
            t[i] = static_cast<unsigned short>(crc);
        }
        return t;
    }();
    return table;
}

} // namespace

CString GetSystemErrorText(DWORD code, bool strip)
{
    // Code 0 asks for the last error, so call this before anything else can overwrite it.
    if (code == 0)
        code = GetLastError();
    const auto& messages = SystemMessages();
    const auto it = messages.find(code);
    if (it == messages.end())
        return "Unknown error";
    CString text(it->second);
    // Known messages end in a line break, as Windows messages do, unless strip is set. The
    // "Unknown error" text above never has one.
    text += "\r\n";
    if (strip && text.GetLength() >= 2 && text.Right(2) == "\r\n")
        text = text.Left(text.GetLength() - 2);
    return text;
}

CString GetErrorText(DWORD code, bool /*strip*/)
{
    // Here the codes are errno values, not Windows ones, and 0 stands for the current errno, which
    // is read before any other call can change it.
    if (code == 0)
        code = static_cast<DWORD>(errno);
    // strerrordesc_np answers null for a number it does not know, where
    // strerror would make up "Unknown error <n>".
    const char* text = code <= static_cast<DWORD>(INT_MAX) ? ::strerrordesc_np(static_cast<int>(code)) : nullptr;
    return text != nullptr ? CString(text) : CString("Unknown error");
}

CString LoadStringResource(UINT id)
{
    StringResources& resources = Resources();
    std::lock_guard lock(resources.mutex);
    const auto it = resources.texts.find(id);
    // The result is made before the lock is released, so a thread registering the same id cannot
    // change the text halfway. An unknown id gives an empty text.
    return it == resources.texts.end() ? CString() : it->second;
}

void RegisterStringResource(UINT id, const CString& text)
{
    StringResources& resources = Resources();
    std::lock_guard lock(resources.mutex);
    // Registering an id again replaces its text.
    resources.texts[id] = text;
}

CString FormatWithDetail(const char* text, const char* detail)
{
    if (!detail)
        return CString(text);
    CString result;
    // A null text still shows the detail, with a space in front: " (detail)".
    result.Format("%s (%s)", text ? text : "", detail);
    return result;
}

char GetDecimalSeparator()
{
    // Only the first byte is used, because callers compare it with single characters; an empty
    // setting falls back to a point.
    const std::string separator = Vyk::CurrentLocale().decimalSeparator;
    return separator.empty() ? '.' : separator[0];
}

CString FormatDataSize(DWORD bytes, bool compact) { return FormatKilobytes(bytes / 1024.0, compact); }

CString FormatDataSize(ULONGLONG bytes, bool compact)
{
    return FormatKilobytes(static_cast<double>(bytes) / 1024.0, compact);
}

// Below 1024 the fraction is cut off, so 1023.9 gives "1023 bytes". From there on one decimal is
// shown, 1536 giving "1.5 KB", and the loop stops at GB.
CString FormatBytes(double bytes)
{
    CString text;
    if (bytes < 1024) {
        text.Format("%d bytes", static_cast<int>(bytes));
        return text;
    }
    const char* units[] = {"KB", "MB", "GB"};
    int unit = 0;
    bytes /= 1024;
    while (unit < 2 && bytes >= 1024) {
        bytes /= 1024;
        ++unit;
    }
    text.Format("%.1lf %s", bytes, units[unit]);
    return text;
}

CString FormatByteSize(int bytes)
{
    double value = bytes;
    const char* unit = "B";
    // The limit itself still counts as KB: 1048576 bytes give "1024.00 KB", one more byte gives
    // "1.00 MB".
    if (bytes > 1048576) {
        value = bytes / 1048576.0;
        unit = "MB";
    } else if (bytes >= 1024) {
        value = bytes / 1024.0;
        unit = "KB";
    }
    CString text;
    text.Format("%.2f %s", value, unit);
    return text;
}

CString FormatDuration(const SYSTEMTIME& start, const SYSTEMTIME& end, int style)
{
    // The sign stays in d and the parts are taken from the magnitude v, so swapped times give the
    // same text with a leading "-".
    const std::int64_t d = LocalSeconds(end) - LocalSeconds(start);
    std::int64_t v = d < 0 ? -d : d;
    const DurationStyle& s = StyleOf(style);
    CString text;
    if (v >= 86400) {
        text.AppendFormat(s.days, static_cast<int>(v / 86400));
        v %= 86400;
    }
    // From here on a zero part leaves its filler text, which keeps the later parts in place: 86405
    // seconds in style 3 read "1d 0h 0m 5s". The hour filler of style 4 is empty, so 65 seconds
    // read "1min 5sec" there.
    if (v >= 3600) {
        text.AppendFormat(s.hours, static_cast<int>(v / 3600));
        v %= 3600;
    } else {
        text += s.zeroHours;
    }
    if (v >= 60) {
        text.AppendFormat(s.minutes, static_cast<int>(v / 60));
        v %= 60;
    } else {
        text += s.zeroMinutes;
    }
    text.AppendFormat(s.seconds, static_cast<int>(v));
    return d < 0 ? "-" + text : text;
}

// Picks enough decimals to show the first significant digit: 0.5 gets 1, 0.05 gets 2, 0.005 gets
// 3, up to 6. Values from 1 upwards get none and zero gets one; the sign plays no part.
int AutoDecimals(double value)
{
    if (value == 0)
        return 1;
    const double a = std::fabs(value);
    if (a < 0.00001)
        return 6;
    if (a < 0.0001)
        return 5;
    if (a < 0.001)
        return 4;
    if (a < 0.01)
        return 3;
    if (a < 0.1)
        return 2;
    if (a < 1)
        return 1;
    return 0;
}

CString FormatDistanceNm(double nm, int decimals, int unit)
{
    // The decimals are chosen from the value in nautical miles, before any conversion: 0.5 gets
    // one decimal, and with DU_AUTO it then shows as "926.0 m".
    if (decimals == -1)
        decimals = AutoDecimals(nm);
    // 0.54 NM is about 1000 m, so shorter distances are shown in metres. An unknown unit falls
    // through the switch and gives an empty text.
    if (unit == DU_AUTO)
        unit = nm < 0.54 ? DU_METRE : DU_NM;
    CString text;
    switch (unit) {
    case DU_NM:
        text.Format("%.*lf NM", decimals, nm);
        break;
    case DU_METRE:
        text.Format("%.*lf m", decimals, nm * 1852);
        break;
    case DU_KM:
        text.Format("%.*lf km", decimals, nm * 1.852);
        break;
    default:
        break;
    }
    return text;
}

CString FormatWithUnit(double value, int decimals, const char* unit)
{
    if (decimals == -1)
        decimals = AutoDecimals(value);
    CString text;
    text.Format("%.*lf %s", decimals, value, unit ? unit : "");
    return text;
}

CString FormatBearing(double degrees, int decimals)
{
    // Whole turns are taken off or added until the value lies from 0 up to but not including 360:
    // 725 becomes 5 and -90 becomes 270.
    while (degrees >= 360)
        degrees -= 360;
    while (degrees < 0)
        degrees += 360;
    CString text;
    text.Format("%.*lf%s", decimals, degrees, SpecialCharacter(SC_DEGREE).GetString());
    return text;
}

DWORD ParseHex(const char* text)
{
    // ParseHexDigits only knows upper-case letters, so a raised copy is parsed: "ff" gives 255.
    // Pass the digits without a "0x" prefix, as the 'X' would be counted as a digit.
    CString upper(text);
    upper.MakeUpper();
    return ParseHexDigits(upper);
}

// Skips the upper-casing, so the caller must pass 'A' to 'F' in upper case already.
DWORD ParseHexUpper(const char* text) { return ParseHexDigits(text); }

CString ToBinaryText(DWORD value)
{
    // The loop below would produce no digit at all for zero.
    if (value == 0)
        return "0";
    std::string bits;
    // The lowest bit comes out first, so each new one goes in front: 6 grows as "0", "10", "110".
    for (; value; value >>= 1)
        bits.insert(bits.begin(), (value & 1) ? '1' : '0');
    return CString(bits);
}

// Checks the characters only: surrounding blanks are ignored, a sign may stand first and one point
// is allowed. "-1.5" passes, "1e5" and "1,5" do not, whatever the locale's separator is.
bool IsNumberText(const char* text)
{
    if (!text || !*text)
        return false;
    const CString s = Trimmed(text);
    if (s.IsEmpty())
        return false;
    int points = 0;
    for (int i = 0; i < s.GetLength(); ++i) {
        const char ch = s[i];
        if (ch == '.') {
            if (++points > 1)
                return false;
        } else if (ch == '+' || ch == '-') {
            if (i != 0)
                return false;
        } else if (!IsDigit(ch)) {
            return false;
        }
    }
    return true;
}

bool IsIntegerText(const char* text)
{
    if (!text || !*text)
        return false;
    const CString s = Trimmed(text);
    if (s.IsEmpty())
        return false;
    for (int i = 0; i < s.GetLength(); ++i) {
        if (!IsDigit(s[i]) && s[i] != '+' && s[i] != '-')
            return false;
    }
    return true;
}

bool ParseFirstNumber(const char* text, double& value)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length == 0)
        return false;
    // The search below looks at pairs of characters, so a single one is settled here.
    if (length == 1) {
        if (!IsDigit(text[0]))
            return false;
        value = text[0] - '0';
        return true;
    }
    std::size_t start = length;
    for (std::size_t p = 0; p < length - 1; ++p) {
        // A minus counts only directly before a digit. In "abc-12.5m" the start is the minus, and
        // the result is -12.5.
        if (IsDigit(text[p]) || (text[p] == '-' && IsDigit(text[p + 1]))) {
            start = p;
            break;
        }
        // The look-ahead finds a digit in the last position, which p itself never reaches.
        if (IsDigit(text[p + 1])) {
            start = p + 1;
            break;
        }
    }
    if (start == length)
        return false;
    std::size_t end = start + 1;
    // The run may take in several points, but strtod stops at the second: "1.2.3" gives 1.2.
    while (end < length && (IsDigit(text[end]) || text[end] == '.'))
        ++end;
    const double result = std::strtod(std::string(text + start, end - start).c_str(), nullptr);
    // This one value is treated as "no number"; value is left untouched, as on every failure.
    if (result == -static_cast<double>(FLT_MAX))
        return false;
    value = result;
    return true;
}

void TrimTrailingZeros(CString& text, int minDecimals)
{
    // The locale's separator is tried first, then a point. Text with neither is left alone, so
    // "100" keeps its zeros.
    int separator = text.ReverseFind(GetDecimalSeparator());
    if (separator < 0)
        separator = text.ReverseFind('.');
    if (separator < 0)
        return;
    int keep = text.GetLength() - 1;
    while (keep > separator && text[keep] == '0')
        --keep;
    // With no decimals left the separator goes too: "3.000" becomes "3".
    if (keep == separator)
        --keep;
    // Restores zeros up to minDecimals but never past the end of the text: "2.5000" with 2 becomes
    // "2.50".
    if (minDecimals > 0)
        keep = std::max(keep, std::min(separator + minDecimals, text.GetLength() - 1));
    text = text.Left(keep + 1);
}

CString FormatDoubleTrimmed(double value, int minDecimals)
{
    CString text;
    text.Format("%.10lf", value);
    TrimTrailingZeros(text, minDecimals);
    return text;
}

CString FormatFloatTrimmed(float value, int minDecimals)
{
    CString text;
    // Six decimals hide the noise of a float: 0.1f would read 0.1000000015 with the ten used for
    // doubles.
    text.Format("%.6lf", static_cast<double>(value));
    TrimTrailingZeros(text, minDecimals);
    return text;
}

void ReformatDecimals(CString& text, int decimals)
{
    // Only number text with a point is rewritten; "5" or "abc" stays as it is. The value passes
    // through float, so about seven significant digits survive.
    if (!IsNumberText(text) || decimals < 0 || text.Find('.') < 0)
        return;
    const float value = static_cast<float>(std::strtod(text, nullptr));
    text.Format("%.*f", decimals, static_cast<double>(value));
}

CString FormatHectometre(double km, int decimals)
{
    // h counts whole hundreds of metres and r the metres beyond them: 1.234 km gives 12 and 34,
    // shown as "12+34", and -1.234 km gives "-12-34".
    const int h = static_cast<int>(km * 10);
    const double r = std::fabs(km) * 1000 - std::abs(h) * 100.0;
    // Two digits for the metres plus the point and decimals, so that 5 m is padded to "05", or to
    // "05.0" with one decimal.
    const int width = decimals + 2 + (decimals > 0 ? 1 : 0);
    CString text;
    text.Format("%d%c%0*.*lf", h, km < 0 ? '-' : '+', width, decimals, r);
    return text;
}

bool GuessSeparator(char& separator, const CString& text)
{
    separator = 0;
    if (text.IsEmpty())
        return false;
    const char decimal = GetDecimalSeparator();
    int counts[128] = {};
    for (char ch : text.Str()) {
        // Characters that can belong to a number are no candidates, the locale's decimal separator
        // included.
        if (IsDigit(ch) || ch == '-' || ch == '+' || ch == decimal)
            continue;
        const int code = static_cast<signed char>(ch);
        // Bytes outside ASCII are negative here and would fall outside the 128 counters.
        if (code >= 0)
            ++counts[code];
    }
    int best = 1;
    for (int code = 2; code < 128; ++code) {
        // The strict comparison lets the lower code win a tie: in "1;2,3" with a decimal point,
        // ',' is chosen over ';'.
        if (counts[code] > counts[best])
            best = code;
    }
    if (counts[best] > counts[0]) {
        separator = static_cast<char>(best);
        return true;
    }
    return counts[0] > 0;
}

CString ChecksumText(const char* text, int start, int kind)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    // The start is clamped to the text, so a negative one means the beginning and one past the end
    // leaves an empty range, which the XOR kind shows as "00".
    const char* begin = text + std::min<std::size_t>(static_cast<std::size_t>(std::max(start, 0)), length);
    const char* end = text + length;
    CString result;
    switch (kind) {
    case 2: {
        int sum = 0;
        for (const char* p = begin; p < end; ++p)
            sum += static_cast<signed char>(*p);
        // The sum is reduced to one byte: "AB" is 65 + 66 = 131, shown as "83".
        result.Format("%02X", static_cast<unsigned>(sum % 256));
        break;
    }
    case 3: {
        unsigned crc = 0;
        for (const char* p = begin; p < end; ++p)
            crc = (crc >> 8) ^ Crc16Table()[(crc ^ static_cast<unsigned char>(*p)) & 0xFF];
        result.Format("%04X", crc);
        break;
    }
    case 4: {
        // Starts from 0 and is not inverted at the end, so the result differs from the usual
        // CRC-32 of zip tools. Each bit step is the same as in Crc32TableEntry.
        DWORD crc = 0;
        for (const char* p = begin; p < end; ++p) {
            crc ^= static_cast<unsigned char>(*p);
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        result.Format("%08X", crc);
        break;
    }
    default:
        result.Format("%02X", static_cast<unsigned>(XorOf(begin, end)));
        break;
    }
    return result;
}

void AppendChecksum(CString& text, int start, int kind)
{
    // Computed before anything is appended, so the "*" is not part of the sum. Kinds 2 and 3 are
    // added bare, others after a "*". For a sentence that VerifyNmeaChecksum accepts, start must
    // be 1 to leave out the "$".
    const CString checksum = ChecksumText(text, start, kind);
    if (kind == 2 || kind == 3)
        text += checksum;
    else
        text.AppendFormat("*%s", checksum.GetString());
}

void AppendChecksum(std::string& text, int start, int kind)
{
    CString ansi(text);
    AppendChecksum(ansi, start, kind);
    text = AnsiToUtf8(ansi);
}

bool VerifyNmeaChecksum(const char* text)
{
    if (!text || text[0] != '$')
        return false;
    const char* star = std::strrchr(text, '*');
    if (!star)
        return false;
    unsigned expected = 0;
    if (std::sscanf(star + 1, "%X", &expected) != 1)
        return false;
    // The XOR covers what lies between the "$" and the last "*": for "$AB*03" it is 0x41 ^ 0x42 =
    // 0x03, a match. The hex digits may be in either case, and a line end after them does no harm.
    return static_cast<int>(expected) == XorOf(text + 1, star);
}

// Gives the entry for one index of a table-driven CRC, where a byte is taken in as (crc >> 8) ^
// entry[(crc ^ byte) & 0xFF]. Index 0 gives 0.
DWORD Crc32TableEntry(BYTE value)
{
    DWORD crc = value;
    for (int k = 0; k < 8; ++k)
        crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    return crc;
}
