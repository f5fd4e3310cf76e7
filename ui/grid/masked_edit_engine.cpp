/*
 * Formats, reads and edits text that follows a fixed layout. SetMask() turns the type and the mask
 * into a mask, which gives the role of each position, and a printf format, which writes the text.
 * SetValueText() reads a text by type and formats the result again, so loose input settles into
 * the layout. OnChar() and OnKeyDown() change the text at the caret, clamp and update the caller's
 * caret and selection, and in several branches run SetValueText() again. The type has to be set
 * before SetMask(), and a mask before angles, dates or times can be formatted.
 */
#include "ui/grid/masked_edit_engine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vyk::UI {

namespace {

// Formats with a format this engine derived; the conversions are checked by
// the callers before a value is passed.
template <typename... Args>
std::string MaskedSprintf(const std::string& format, Args... args)
{
    char buffer[128];
    // snprintf returns the length it needed, not what it wrote: a result of 200 characters is cut
    // to the 127 that fit.
    const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), args...);
    if (n < 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// True when the format ends in one of the conversion letters, so that its
// argument type is known.
bool MaskedFormatEndsWith(const std::string& format, const char* tail)
{
    const std::size_t n = std::strlen(tail);
    return format.size() > n && format.compare(format.size() - n, n, tail) == 0 && format[0] == '%';
}

// Skips leading blanks and stops at the first character that is no digit, so " 12;30" reads as 12
// and a text without a number as 0. Values beyond int are held at its limits.
int MaskedReadInt(const std::string& text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double MaskedReadDouble(const std::string& text)
{
    const double value = std::strtod(text.c_str(), nullptr);
    // Overflow and the words inf and nan, which strtod accepts, become 0.
    return std::isfinite(value) ? value : 0.0;
}

// A number field of an angle: a value beyond what the angle's integer fields
// hold is refused (0), as a text that is no number is.
double MaskedReadAngleField(const std::string& text)
{
    const double value = MaskedReadDouble(text);
    // ParseAngle() casts the rounded value to int, which is undefined for a double out of range.
    return std::fabs(value) < static_cast<double>(INT_MAX) ? value : 0.0;
}

// Mask and format of a row must give the same width and separator positions, because the mask is
// looked up by position in text the format wrote: "%08.5f" fills the eight places of "##.#####".
struct AngleRow
{
    const char* mask;
    const char* format;
};

// [type 5/6, 7, 8][lat high, lat normal, lon high, lon normal]
const AngleRow kAngleRows[3][4] = {
    {{"##;##;##.##### N", "%2d;%2.2d;%08.5f %c"},
     {"##;##;##.### N", "%2d;%2.2d;%06.3f %c"},
     {"###;##;##.##### E", "%3d;%2.2d;%08.5f %c"},
     {"###;##;##.### E", "%3d;%2.2d;%06.3f %c"}},
    {{"##;##.####### N", "%2d;%010.7f %c"},
     {"##;##.##### N", "%2d;%08.5f %c"},
     {"###;##.####### E", "%3d;%010.7f %c"},
     {"###;##.##### E", "%3d;%08.5f %c"}},
    {{"##.######### N", "%012.9f %c"},
     {"##.####### N", "%010.7f %c"},
     {"###.######### E", "%013.9f %c"},
     {"###.####### E", "%011.7f %c"}},
};

// Relies on the angle types being consecutive values.
bool IsAngleType(int type)
{
    return type >= MASK_DMS && type <= MASK_DEG;
}

} // namespace

void MaskedEditEngine::SetMask(const std::string& mask, bool highPrecision)
{
    if (m_type == MASK_NONE)
        return;
    if (IsAngleType(m_type)) {
        // Only the last character counts for an angle; an empty mask gives the longitude layout.
        const char last = mask.empty() ? 0 : mask.back();
        m_latitude = last == 'N' || last == 'S';
        const int group = m_type == MASK_DM ? 1 : (m_type == MASK_DEG ? 2 : 0);
        // High precision takes the first column of each pair. MASK_DM with N at normal precision
        // is group 1, column 1: "##;##.##### N".
        const int column = (m_latitude ? 0 : 2) + (highPrecision ? 0 : 1);
        m_mask = kAngleRows[group][column].mask;
        m_format = kAngleRows[group][column].format;
        // Needs the format set just above. It replaces the text held so far, so a value has to be
        // set after the mask.
        m_text = FormatAngle(0, 0, 0.0f, m_latitude ? 'N' : 'E');
        return;
    }
    // Dates and times have one fixed layout; the mask passed in is not used.
    if (m_type == MASK_DATE) {
        m_mask = "##-##-####";
        m_format = "%2.2d-%2.2d-%4.4d";
        return;
    }
    if (m_type == MASK_TIME) {
        m_mask = "##:##";
        m_format = "%02d:%02d";
        return;
    }
    m_mask = mask;
    int points = 0;
    int decimals = 0;
    bool isSigned = false;
    // Decimals are counted only between the first point and a second one.
    for (char c : mask) {
        if (c == '.')
            ++points;
        else if ((c == '#' || c == '0' || c == 's') && points == 1)
            ++decimals;
        else if (c == '+')
            isSigned = true;
    }
    const int length = static_cast<int>(mask.size());
    // The mask "+##.##" has length 6 and 2 decimals, so the width is 3 and the float format
    // "%+3.2f", which prints 1.5 as "+1.50".
    const int width = length - decimals - 1;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, isSigned ? "%%+%d" : "%%%d", width);
    m_format = buffer;
    // Plain text gets no conversion letter, which is how FormatNumber() can tell its format apart.
    if (m_type == MASK_INT)
        m_format += "d";
    else if (m_type == MASK_FLOAT || m_type == MASK_DOUBLE) {
        if (decimals > 0)
            std::snprintf(buffer, sizeof buffer, ".%df", decimals);
        else
            std::snprintf(buffer, sizeof buffer, ".%dlf", length - 3);
        m_format += buffer;
    }
}

std::string MaskedEditEngine::FormatNumber(double value, bool isInt, int intValue)
{
    std::string text;
    // A format of another type (or plain text's, which has no conversion) is
    // never handed a value it does not convert.
    if (isInt)
        text = MaskedFormatEndsWith(m_format, "d") ? MaskedSprintf(m_format, intValue)
                                                   : MaskedSprintf(std::string("%d"), intValue);
    else
        text = MaskedFormatEndsWith(m_format, "f") ? MaskedSprintf(m_format, value)
                                                   : MaskedSprintf(std::string("%f"), value);
    // Keeps each character under a mask position: 12345 under "###" becomes "123". An empty mask
    // sets no limit.
    if (!m_mask.empty() && text.size() > m_mask.size())
        text.resize(m_mask.size());
    // The number formatters store their result themselves; those for angles, dates and times only
    // return it, and SetValueText() stores it.
    m_text = text;
    return text;
}

// Changes the type but not the format, which stays as the last SetMask() made it. After a float
// mask, 7 is therefore written with plain "%d".
std::string MaskedEditEngine::FormatInt(int value)
{
    m_type = MASK_INT;
    return FormatNumber(0.0, true, value);
}

std::string MaskedEditEngine::FormatFloat(float value)
{
    m_type = MASK_FLOAT;
    return FormatNumber(static_cast<double>(value), false, 0);
}

std::string MaskedEditEngine::FormatDouble(double value)
{
    m_type = MASK_DOUBLE;
    return FormatNumber(value, false, 0);
}

std::string MaskedEditEngine::FormatAngle(int deg, int min, float sec, char hemi)
{
    if (m_format.empty() || !IsAngleType(m_type))
        return {};
    // A missing letter follows the layout, N for latitude and E for longitude.
    if (hemi == 0 || hemi == ' ')
        hemi = m_latitude ? 'N' : 'E';
    // %c takes an int; going through unsigned char keeps it from being negative.
    const int h = static_cast<unsigned char>(hemi);
    const double s = static_cast<double>(sec);
    // Each branch must pass the arguments its table format converts, in number and type. Smaller
    // units fold into the last number: 10 degrees, 30 minutes and 36 seconds are 10.51 for
    // MASK_DEG, and 30 minutes 30 seconds are 30.5 for MASK_DM.
    if (m_type == MASK_DM)
        return MaskedSprintf(m_format, deg, static_cast<double>(min) + s / 60.0, h);
    if (m_type == MASK_DEG)
        return MaskedSprintf(m_format, static_cast<double>(deg) + static_cast<double>(min) / 60.0 + s / 3600.0, h);
    return MaskedSprintf(m_format, deg, min, s, h);
}

// The arguments come in reverse of the printed order: (2024, 3, 15) gives "15-03-2024". The stored
// format only shows whether a mask was set.
std::string MaskedEditEngine::FormatDate(int third, int second, int first)
{
    m_type = MASK_DATE;
    if (m_format.empty())
        return {};
    return MaskedSprintf(std::string("%2.2d-%2.2d-%4.4d"), first, second, third);
}

std::string MaskedEditEngine::FormatTime(int hours, int minutes)
{
    m_type = MASK_TIME;
    if (m_format.empty())
        return {};
    return MaskedSprintf(std::string("%02d:%02d"), hours, minutes);
}

// In a float or double the point and the minus belong to the number, so the caret must not skip
// them.
bool MaskedEditEngine::IsSeparator(char maskChar) const
{
    if (m_type == MASK_FLOAT || m_type == MASK_DOUBLE)
        return false;
    return maskChar == ' ' || maskChar == ',' || maskChar == '-' || maskChar == '.' || maskChar == ':' ||
           maskChar == ';';
}

// False outside the mask, so callers may pass any position.
bool MaskedEditEngine::SeparatorAt(int pos) const
{
    return pos >= 0 && pos < static_cast<int>(m_mask.size()) && IsSeparator(m_mask[static_cast<std::size_t>(pos)]);
}

bool MaskedEditEngine::IsCharAllowedAt(int pos, char ch) const
{
    if (pos < 0 || pos >= LastPos())
        return false;
    // Float fields take any character; what is no number is dropped when the text is next read.
    if (m_type == MASK_FLOAT || m_type == MASK_DOUBLE)
        return true;
    if (pos >= static_cast<int>(m_mask.size()))
        return false;
    const char m = m_mask[static_cast<std::size_t>(pos)];
    const bool digit = std::isdigit(static_cast<unsigned char>(ch)) != 0;
    // Case matters in the mask: s is a digit place, S a hemisphere. Digit places also take a sign.
    switch (m) {
    case '#':
    case '0':
    case 'd':
    case 'm':
    case 's': return digit || ch == '-' || ch == '+';
    case '+':
    case '-': return ch == '-' || ch == '+';
    case '?':
    case 'E':
    case 'N':
    case 'S':
    case 'W':
        // The latitude flag decides, not the mask letter, so a mask ending in N also takes S.
        if (m_latitude)
            return ch == 'N' || ch == 'n' || ch == 'S' || ch == 's';
        return ch == 'E' || ch == 'e' || ch == 'W' || ch == 'w';
    default: return true;
    }
}

void MaskedEditEngine::ParseAngle(sDmsValue& value) const
{
    value = {};
    if (m_text.empty() || !IsAngleType(m_type))
        return;
    const std::string& t = m_text;
    // Starts after the padding: in " 5;07.50000 N" the blank at 0 is skipped and the one before N
    // is found.
    const std::size_t space = t.find(' ', t.find_first_not_of(' '));
    const char hemi = (space != std::string::npos && space + 1 < t.size()) ? t[space + 1] : 0;
    if (m_type == MASK_DEG) {
        const double degrees = MaskedReadAngleField(t.substr(0, space));
        // Rounds down, not toward zero, so minutes and seconds never go negative: -10.5 gives -11
        // and 30, which FormatAngle() adds up to -10.5 again.
        const double whole = std::floor(degrees);
        const double minutes = (degrees - whole) * 60.0;
        const double wholeMin = std::floor(minutes);
        value.deg = static_cast<int>(whole);
        value.min = static_cast<int>(wholeMin);
        value.sec = static_cast<float>((minutes - wholeMin) * 60.0);
        value.hemi = hemi;
        return;
    }
    const std::size_t semi1 = t.find(';');
    value.deg = MaskedReadInt(t.substr(0, semi1));
    // Without a semicolon the whole text counts as degrees.
    if (semi1 == std::string::npos) {
        value.hemi = hemi;
        return;
    }
    if (m_type == MASK_DM) {
        const double minutes = MaskedReadAngleField(
            t.substr(semi1 + 1, space == std::string::npos ? std::string::npos : space - semi1 - 1));
        // The fraction becomes seconds: 7.5 gives 7 minutes and 30 seconds.
        const double wholeMin = std::floor(minutes);
        value.min = static_cast<int>(wholeMin);
        value.sec = static_cast<float>((minutes - wholeMin) * 60.0);
        value.hemi = hemi;
        return;
    }
    const std::size_t semi2 = t.find(';', semi1 + 1);
    value.min = MaskedReadInt(t.substr(semi1 + 1, semi2 == std::string::npos ? std::string::npos : semi2 - semi1 - 1));
    if (semi2 != std::string::npos) {
        // Searched again behind the second semicolon, so that a blank left in the degrees or
        // minutes does not cut the seconds off.
        const std::size_t end = t.find(' ', semi2 + 1);
        value.sec = static_cast<float>(
            MaskedReadAngleField(t.substr(semi2 + 1, end == std::string::npos ? std::string::npos : end - semi2 - 1)));
        value.hemi = (end != std::string::npos && end + 1 < t.size()) ? t[end + 1] : 0;
    } else
        value.hemi = hemi;
}

// Splits at the hyphens whatever the type is, and checks no ranges. Parts that are missing keep
// their reset values: "15-03" fills only first and second.
void MaskedEditEngine::ParseDate(sDateValue& value) const
{
    value = {};
    if (m_text.empty())
        return;
    const std::size_t d1 = m_text.find('-');
    value.first = MaskedReadInt(m_text.substr(0, d1));
    if (d1 == std::string::npos)
        return;
    const std::size_t d2 = m_text.find('-', d1 + 1);
    value.second = MaskedReadInt(m_text.substr(d1 + 1, d2 == std::string::npos ? std::string::npos : d2 - d1 - 1));
    if (d2 != std::string::npos)
        value.third = MaskedReadInt(m_text.substr(d2 + 1));
}

void MaskedEditEngine::ParseTime(sTimeValue& value) const
{
    value = {};
    if (m_text.empty())
        return;
    const std::size_t colon = m_text.find(':');
    value.hours = MaskedReadInt(m_text.substr(0, colon));
    if (colon != std::string::npos)
        value.minutes = MaskedReadInt(m_text.substr(colon + 1, colon));
}

const std::string& MaskedEditEngine::SetValueText(const std::string& text)
{
    switch (m_type) {
    case MASK_INT: FormatInt(MaskedReadInt(text)); break;
    case MASK_FLOAT: FormatFloat(static_cast<float>(MaskedReadDouble(text))); break;
    case MASK_DOUBLE: FormatDouble(MaskedReadDouble(text)); break;
    case MASK_DMS:
    case MASK_DMS2:
    case MASK_DM:
    case MASK_DEG: {
        // The raw text is stored first because ParseAngle() reads m_text; the formatted one then
        // takes its place. Dates and times below work the same way.
        m_text = text;
        sDmsValue v;
        ParseAngle(v);
        m_text = FormatAngle(v.deg, v.min, v.sec, v.hemi);
        break;
    }
    case MASK_DATE: {
        m_text = text;
        sDateValue v;
        ParseDate(v);
        m_text = FormatDate(v.third, v.second, v.first);
        break;
    }
    case MASK_TIME: {
        m_text = text;
        sTimeValue v;
        ParseTime(v);
        m_text = FormatTime(v.hours, v.minutes);
        break;
    }
    default:
        // Plain text's format has no conversion: the text is shown as it is.
        m_text = text;
        break;
    }
    return m_text;
}

bool MaskedEditEngine::OnChar(char ch, int& caret, int& selEnd)
{
    const int last = LastPos();
    // A caret from the widget may lie beyond the engine's text, and the code below indexes with
    // it.
    caret = std::clamp(caret, 0, last);
    selEnd = std::clamp(selEnd, 0, last);
    if (m_text.empty())
        return true;
    if (ch == 'n')
        ch = 'N';
    const auto at = [](int p) { return static_cast<std::size_t>(p); };
    if (ch == '.') {
        const bool hadMinus =
            m_text.substr(0, at(caret)).find('-') != std::string::npos || m_text.find('-') != std::string::npos;
        // Splits the text at the caret and puts the point there. In "12.50" with the caret at 1
        // this makes "1.2.50", which reads as 1.2 and shows as "1.20" with the caret behind the
        // point.
        std::string rest = m_text.substr(at(caret));
        rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
        SetValueText(m_text.substr(0, at(caret)) + "." + rest);
        const std::size_t point = m_text.find('.');
        if (point != std::string::npos)
            caret = static_cast<int>(point) + 1;
        caret = std::min(caret, LastPos());
        // A minus alone before the point reads as plain 0 and would be lost. Under "%5.2f" the
        // text becomes " 0.00" with the caret at 3, and the minus goes back to position 0.
        if (hadMinus && m_text.find('-') == std::string::npos && caret > 2)
            m_text[at(caret - 3)] = '-';
        selEnd = caret;
        return true;
    }
    if (ch == '\b') {
        // Puts a zero in place instead of removing a character, so the layout holds: in "12:34"
        // with the caret at 3 the colon is skipped and the text becomes "10:34" with the caret at
        // 1. A selection is ignored.
        caret = std::max(caret - 1, 0);
        while (caret > 0 && SeparatorAt(caret))
            --caret;
        if (caret < LastPos()) {
            m_text[at(caret)] = '0';
            // A copy is passed so that the argument does not alias m_text, which SetValueText()
            // overwrites.
            SetValueText(std::string(m_text));
        }
        caret = std::min(caret, LastPos());
        selEnd = caret;
        return true;
    }
    if (ch == ' ') {
        // Works like a typed zero: "12:34" with the caret at 2 becomes "12:04" with the caret at
        // 4.
        while (caret < LastPos() && SeparatorAt(caret))
            ++caret;
        if (caret < LastPos()) {
            m_text[at(caret)] = '0';
            SetValueText(std::string(m_text));
        }
        caret = std::min(caret + 1, LastPos());
        selEnd = caret;
        return true;
    }
    if (ch == ';' && (m_type == MASK_DMS || m_type == MASK_DMS2 || m_type == MASK_DM)) {
        // Jumps to the start of the next field, and from the last field back to the one behind the
        // first semicolon. In " 5;07;03.500 S" the caret goes from 0 to 3, then 6, then 3.
        std::size_t p = m_text.find(';', at(caret));
        if (p == std::string::npos)
            p = m_text.find(';');
        if (p != std::string::npos && p != 0) {
            caret = static_cast<int>(p) + 1;
            selEnd = caret;
        }
        return true;
    }
    if ((m_type == MASK_INT || m_type == MASK_FLOAT || m_type == MASK_DOUBLE) && selEnd > caret) {
        // Blanks the selection so that the character begins a new number. The mask is opened there
        // too, since a sign or point place would refuse a digit; it stays so until the next
        // SetMask().
        for (int p = caret; p < selEnd; ++p) {
            m_text[at(p)] = ' ';
            if (p < static_cast<int>(m_mask.size()))
                m_mask[at(p)] = '#';
        }
    }
    if (caret >= static_cast<int>(m_mask.size()) && m_type != MASK_FLOAT && m_type != MASK_DOUBLE)
        return true;
    if (!IsCharAllowedAt(caret, ch))
        return true;
    // A float caret may lie past the mask, where '#' stands in and no letter is raised to upper
    // case.
    const char m = caret < static_cast<int>(m_mask.size()) ? m_mask[at(caret)] : '#';
    if (std::strchr("?ENSW", m) != nullptr && std::isalpha(static_cast<unsigned char>(ch)))
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Overwrites and does not reformat, so a half-typed value stays as typed until SetValueText()
    // next runs: " 42" fully selected and replaced by 7 is "7  ".
    m_text[at(caret)] = ch;
    ++caret;
    selEnd = caret;
    return true;
}

// True means the key is dealt with; false leaves the caret movement to the caller.
bool MaskedEditEngine::OnKeyDown(Key key, int& caret, int& selEnd)
{
    const int last = LastPos();
    caret = std::clamp(caret, 0, last);
    selEnd = std::clamp(selEnd, 0, last);
    if (m_text.empty())
        return true;
    if (key == KEY_DELETE) {
        while (caret < LastPos() && SeparatorAt(caret))
            ++caret;
        if (caret < LastPos()) {
            const int end = std::max(selEnd, caret + 1);
            std::string text = m_text;
            // Characters are really removed here, and SetValueText() fills the layout up again:
            // "15-03-2024" with the caret at 0 becomes "05-03-2024".
            text.erase(static_cast<std::size_t>(caret), static_cast<std::size_t>(std::min(end, LastPos()) - caret));
            SetValueText(text);
            // Right-aligned numbers shift when refilled: " 42" with the caret at 1 becomes "  2",
            // and the caret follows to 2.
            while (caret < LastPos() && m_text[static_cast<std::size_t>(caret)] == ' ')
                ++caret;
            caret = std::min(caret, LastPos());
        }
        selEnd = caret;
        return true;
    }
    if (key == KEY_LEFT)
        caret = std::max(caret - 1, 0);
    if (!m_mask.empty())
        caret = std::min(caret, static_cast<int>(m_mask.size()) - 1);
    if (SeparatorAt(caret) && caret < LastPos()) {
        // OnChar() can overwrite a separator, so the mask's own character is put back as the caret
        // passes it.
        m_text[static_cast<std::size_t>(caret)] = m_mask[static_cast<std::size_t>(caret)];
        ++caret;
    }
    // Keeps the range from ending before the caret that was just moved.
    selEnd = std::max(selEnd, caret);
    return false;
}

} // namespace Vyk::UI
