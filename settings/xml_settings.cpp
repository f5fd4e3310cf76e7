/*
 * Holds settings as a pugixml tree and reads, writes, loads and saves values addressed by a
 * section path and a name. Both are cleaned into element names and walked down from the document
 * element; writes create the elements that are not there, most reads only look them up. A typed
 * value is kept as text plus a dt:dt attribute: GetDataTypeName and TypedText produce the pair,
 * and ParseTyped turns it back into a variant. Text in memory is UTF-8 in the tree and ANSI in
 * CString, so it is converted on the way in and out. Node handles point into m_document and are
 * void once it is closed or loaded again.
 */
#include "settings/xml_settings.h"

#include "core/unicode.h"
#include "core/whole_file.h"
#include "platform/win/codepage.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string_view>

namespace {

const char* const kDataTypeNamespace = "urn:schemas-microsoft-com:datatypes";
const char* const kDataTypeAttribute = "dt:dt";

// ---- Base64 (RFC 2045 alphabet); decoding passes over whitespace.

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes three bytes at a time as a 24-bit group and cuts it into four 6-bit digits. A last group
// of n bytes yields n + 1 digits and is filled up with '='.
std::string EncodeBase64(const std::vector<BYTE>& bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = std::uint32_t(bytes[i]) << 16;
        if (n > 1) group |= std::uint32_t(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        // One byte 0x4D gives group 0x4D0000: digits 19 and 16, then two fillers, so "TQ==".
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? kBase64[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return text;
}

int Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Collects 6 bits per digit and puts out three bytes after every fourth digit. On failure bytes
// may hold a partial result, so callers must drop it.
bool DecodeBase64(std::string_view text, std::vector<BYTE>& bytes)
{
    bytes.clear();
    std::uint32_t group = 0;
    int digits = 0;
    int padding = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int d = Base64Digit(c);
        // Once '=' has been seen, only more '=' or white space may follow.
        if (d < 0 || padding > 0) return false;
        group = (group << 6) | static_cast<std::uint32_t>(d);
        if (++digits == 4) {
            bytes.push_back(static_cast<BYTE>(group >> 16));
            bytes.push_back(static_cast<BYTE>(group >> 8));
            bytes.push_back(static_cast<BYTE>(group));
            group = 0;
            digits = 0;
        }
    }
    // A single left-over digit carries 6 bits, too few for a byte. Missing '=' at the end is
    // accepted.
    if (digits == 1 || padding > 2) return false;
    // Two digits are 12 bits, of which the low 4 are filler: "TQ" gives 19 * 64 + 16 = 1232, and
    // 1232 >> 4 = 77, which is 0x4D.
    if (digits == 2) bytes.push_back(static_cast<BYTE>(group >> 4));
    if (digits == 3) {
        // Three digits are 18 bits: two bytes and 2 filler bits.
        bytes.push_back(static_cast<BYTE>(group >> 10));
        bytes.push_back(static_cast<BYTE>(group >> 2));
    }
    return true;
}

// ---- Text forms of the data types.

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Parses into long long, which holds the range of each type used here, and narrows only after the
// range check. For uint8_t "300" fails instead of wrapping to 44; value changes only on success.
template <class T>
bool ParseInteger(std::string_view text, T& value)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long wide = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), wide);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    if (wide < static_cast<long long>(std::numeric_limits<T>::min()) ||
        wide > static_cast<long long>(std::numeric_limits<T>::max()))
        return false;
    value = static_cast<T>(wide);
    return true;
}

// from_chars ignores the locale, so the decimal sign is a full stop on every system. value may
// already be set when trailing characters make this false.
template <class T>
bool ParseReal(std::string_view text, T& value)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

template <class T>
std::string FormatReal(T value)
{
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc() ? std::string(buffer.data(), end) : std::string();
}

bool ParseBoolean(std::string_view text, bool& value)
{
    text = Trim(text);
    const CString lower = CString(std::string(text)).MakeLower();
    if (lower == "1" || lower == "true") value = true;
    else if (lower == "0" || lower == "false") value = false;
    else return false;
    return true;
}

// At most 14 digits before and 4 after the point.
bool ParseCurrency(std::string_view text, XmlCurrency& value)
{
    text = Trim(text);
    // The sign is remembered apart from the digits, because for "-0.5" the whole part alone could
    // not carry it.
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // The limits also keep the sum in range: 14 + 4 digits stay below 10^18, which an int64_t
    // holds. One side of the point may be empty, as in ".5" or "5.", but not both.
    if (whole.size() > 14 || fraction.size() > 4 || (whole.empty() && fraction.empty())) return false;
    std::int64_t scaled = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') return false;
        scaled = scaled * 10 + (c - '0');
    }
    // Fills the fraction up to four digits, giving ten-thousandths: "-1.25" runs 1, 12, 125, 1250,
    // 12500 and ends as -12500.
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9') return false;
        scaled = scaled * 10 + (c - '0');
    }
    value.scaled = negative ? -scaled : scaled;
    return true;
}

std::string FormatCurrency(const XmlCurrency& value)
{
    // Negated as unsigned, because the lowest int64_t has no positive counterpart.
    const std::uint64_t magnitude =
        value.scaled < 0 ? 0 - static_cast<std::uint64_t>(value.scaled) : static_cast<std::uint64_t>(value.scaled);
    std::string text = (value.scaled < 0 ? "-" : "") + std::to_string(magnitude / 10000);
    if (const auto fraction = magnitude % 10000) {
        char digits[8];
        // The leading zeros count: a remainder of 500 becomes "0500", then "05", so the result
        // ends in ".05" and not ".5".
        std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(fraction));
        std::string tail = digits;
        // The remainder is not zero here, so a digit to keep is always found.
        tail.erase(tail.find_last_not_of('0') + 1);
        text += "." + tail;
    }
    return text;
}

// Accepts a date alone or a date, 'T' and a time, with optional fractions of a second. A zone
// suffix is refused, and value is set only when all checks pass.
bool ParseDateTime(std::string_view text, XmlDateTime& value)
{
    const std::string s(Trim(text));
    XmlDateTime v;
    char separator = 0;
    int consumed = 0;
    // %n stores the characters used so far and does not count as a field: a date alone gives 3
    // fields, a date with time 7. The second %n overwrites consumed only when the seconds were
    // read.
    const int fields = std::sscanf(s.c_str(), "%4d-%2d-%2d%n%c%2d:%2d:%2d%n", &v.year, &v.month, &v.day, &consumed,
                                   &separator, &v.hour, &v.minute, &v.second, &consumed);
    if (fields == 3 && consumed == static_cast<int>(s.size())) {
        v.hour = v.minute = v.second = 0;
    } else if (fields != 7 || separator != 'T') {
        return false;
    } else if (consumed != static_cast<int>(s.size())) {
        // Fractions of a second: keep milliseconds.
        const std::string rest = s.substr(static_cast<std::size_t>(consumed));
        if (rest.size() < 2 || rest[0] != '.' || rest.find_first_not_of("0123456789", 1) != std::string::npos)
            return false;
        // Padding with "00" makes at least three digits, and the rest is cut off, not rounded:
        // ".5" gives 500 and ".1234" gives 123.
        v.millisecond = std::stoi((rest.substr(1) + "00").substr(0, 3));
    }
    const bool valid = v.month >= 1 && v.month <= 12 && v.day >= 1 && v.day <= 31 && v.hour >= 0 && v.hour <= 23 &&
                       v.minute >= 0 && v.minute <= 59 && v.second >= 0 && v.second <= 59;
    if (!valid) return false;
    value = v;
    return true;
}

std::string FormatDateTime(const XmlDateTime& v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute,
                  v.second);
    std::string result = text;
    // Three digits with leading zeros, so 5 milliseconds are ".005" and read back as 5. Zero is
    // left out.
    if (v.millisecond > 0) {
        std::snprintf(text, sizeof text, ".%03d", v.millisecond);
        result += text;
    }
    return result;
}

// The element text for each alternative of XmlVariant. A new alternative needs an overload here, a
// name in GetDataTypeName and a branch in ParseTyped, or it will not read back as itself.
struct TypedText {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(std::int8_t v) const { return std::to_string(v); }
    std::string operator()(std::uint8_t v) const { return std::to_string(v); }
    std::string operator()(std::int16_t v) const { return std::to_string(v); }
    std::string operator()(std::uint16_t v) const { return std::to_string(v); }
    std::string operator()(std::int32_t v) const { return std::to_string(v); }
    std::string operator()(std::uint32_t v) const { return std::to_string(v); }
    std::string operator()(XmlInt v) const { return std::to_string(v.value); }
    std::string operator()(float v) const { return FormatReal(v); }
    std::string operator()(double v) const { return FormatReal(v); }
    std::string operator()(const XmlCurrency& v) const { return FormatCurrency(v); }
    std::string operator()(const XmlDateTime& v) const { return FormatDateTime(v); }
    std::string operator()(bool v) const { return v ? "1" : "0"; }
    std::string operator()(const std::vector<BYTE>& v) const { return EncodeBase64(v); }
    std::string operator()(const CString& v) const { return AnsiToUtf8(v); }
};

// The typed value of an element's text; false when the text is not of its type.
bool ParseTyped(const CString& typeName, const std::string& text, XmlVariant& value)
{
    // Compared in lower case, so the names written with capitals, such as "dateTime" or "Boolean",
    // match the literals below.
    const CString type = CString(typeName).MakeLower();
    // The argument's value does not matter; its type selects the range in ParseInteger and the
    // alternative stored in value.
    auto integer = [&](auto zero) {
        if (!ParseInteger(text, zero)) return false;
        value = zero;
        return true;
    };
    if (type == "i1") return integer(std::int8_t{});
    if (type == "ui1") return integer(std::uint8_t{});
    if (type == "i2") return integer(std::int16_t{});
    if (type == "ui2") return integer(std::uint16_t{});
    if (type == "i4") return integer(std::int32_t{});
    if (type == "ui4") return integer(std::uint32_t{});
    if (type == "int") {
        XmlInt v;
        if (!ParseInteger(text, v.value)) return false;
        value = v;
        return true;
    }
    if (type == "r4" || type == "r8") {
        double v = 0;
        if (!ParseReal(text, v)) return false;
        // Narrowed to float here so that the variant holds the r4 alternative and keeps its type
        // when written again.
        if (type == "r4") value = static_cast<float>(v);
        else value = v;
        return true;
    }
    if (type == "boolean") {
        bool v = false;
        if (!ParseBoolean(text, v)) return false;
        value = v;
        return true;
    }
    if (type == "bin.base64") {
        std::vector<BYTE> bytes;
        if (!DecodeBase64(text, bytes)) return false;
        value = std::move(bytes);
        return true;
    }
    if (type == "fixed.14.4") {
        XmlCurrency v;
        if (!ParseCurrency(text, v)) return false;
        value = v;
        return true;
    }
    if (type == "datetime") {
        XmlDateTime v;
        if (!ParseDateTime(text, v)) return false;
        value = v;
        return true;
    }
    // "string" and unknown type names both end here as text, so an unfamiliar type does not make
    // the read fail.
    value = Utf8ToAnsi(text);
    return true;
}

// ---- The tree.

// The letters of the cleaned names; other names are no element names.
bool IsElementName(std::string_view name)
{
    // pugixml does not check names when it adds nodes, so this keeps a name that could not be
    // parsed again out of the file. ':' is refused as well, which keeps prefixed names out of
    // paths.
    if (name.empty()) return false;
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!isLetter(name.front())) return false;
    for (const char c : name)
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
    return true;
}

// The parts of a path: blanks trimmed, empty parts skipped; false when a part is no element name.
bool SplitPath(const CString& path, std::vector<std::string>& parts)
{
    parts.clear();
    std::string_view rest = Trim(path.View());
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        // A part of blanks only finds no position; the minimum then removes all of it and the part
        // is skipped. "App//Bars/" gives "App" and "Bars".
        part.remove_prefix(std::min(part.find_first_not_of(' '), part.size()));
        if (!part.empty()) {
            if (!IsElementName(part)) return false;
            parts.emplace_back(part);
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return !parts.empty();
}

// Takes the first child of each name, level by level. A path without parts selects nothing, not
// the parent itself.
pugi::xml_node SelectPath(pugi::xml_node parent, const CString& path)
{
    std::vector<std::string> parts;
    if (!parent || !SplitPath(path, parts)) return {};
    pugi::xml_node node = parent;
    for (const auto& part : parts) {
        node = node.child(part.c_str());
        if (!node) return {};
    }
    return node;
}

// All text below an element in document order, as the DOM's text property
// gives it. Walked without recursion: a file may nest elements deeper than
// the stack would hold.
std::string ElementText(pugi::xml_node node)
{
    std::string text;
    pugi::xml_node child = node.first_child();
    // Stops on coming back up to node, so siblings of the element itself are not read. For
    // <a>1<b>2</b>3</a> the result is "123".
    while (child && child != node) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
        // Only elements with content are entered; an empty one is passed like a leaf.
        if (child.type() == pugi::node_element && child.first_child()) {
            child = child.first_child();
            continue;
        }
        while (child != node && !child.next_sibling()) child = child.parent();
        if (child != node) child = child.next_sibling();
    }
    return text;
}

// Replaces everything below the element by one text.
void SetElementText(pugi::xml_node node, const std::string& text)
{
    while (node.first_child()) node.remove_child(node.first_child());
    // An empty text leaves the element without children, and ElementText reads that back as empty
    // too.
    if (!text.empty()) node.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// Looks at the element and its ancestors, since a namespace declaration holds for everything below
// it.
bool DeclaresDataTypes(pugi::xml_node node)
{
    for (; node; node = node.parent())
        if (node.attribute("xmlns:dt")) return true;
    return false;
}

void SetDataType(pugi::xml_node node, const char* typeName)
{
    // The dt prefix must be declared for the file to stay well-formed with namespaces. If the root
    // does not do it, the element does it itself.
    if (!DeclaresDataTypes(node)) node.append_attribute("xmlns:dt") = kDataTypeNamespace;
    pugi::xml_attribute attribute = node.attribute(kDataTypeAttribute);
    if (!attribute) attribute = node.append_attribute(kDataTypeAttribute);
    attribute = typeName;
}

}  // namespace

CXMLSettings::CXMLSettings() = default;

CXMLSettings::CXMLSettings(const CString& rootName, const CString& version, bool dataTypes)
    : m_rootName(rootName), m_version(version), m_dataTypes(dataTypes)
{
}

// Close does not save; changes not yet saved are lost with the tree.
CXMLSettings::~CXMLSettings() { Close(); }

bool CXMLSettings::Create()
{
    m_document = std::make_unique<pugi::xml_document>();
    return true;
}

void CXMLSettings::Close() { m_document.reset(); }

namespace {

// What was saved is what loads: a text of white space only stays (the
// indentation between elements still goes), and a CR LF in a text stays CR LF.
constexpr unsigned kSettingsParseOptions = (pugi::parse_default | pugi::parse_ws_pcdata_single) & ~pugi::parse_eol;

} // namespace

bool CXMLSettings::Load(const CString& path)
{
    if (!m_document) Create();
    const std::string file = win::ToSystemPath(path.View());
    // Loading discards the tree held before, even when it fails. The encoding is detected from the
    // file, so the UTF-16 form written by WriteDocument loads as well. Comments and the XML
    // declaration are not kept by these parse options.
    return m_document->load_file(file.c_str(), kSettingsParseOptions, pugi::encoding_auto);
}

bool CXMLSettings::LoadXml(const CString& xml)
{
    if (!m_document) Create();
    const std::string text = AnsiToUtf8(xml);
    // The encoding is stated, not detected, because the text was converted to UTF-8 just above.
    return m_document->load_buffer(text.data(), text.size(), kSettingsParseOptions, pugi::encoding_utf8);
}

bool CXMLSettings::GetXml(CString& xml)
{
    if (!m_document) return false;
    std::ostringstream out;
    m_document->save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // A document loaded with bytes that are no UTF-8 has no ANSI text.
    xml = Utf8ToAnsi(out.str());
    return xml.GetLength() > 0 || IsValidUtf8(out.str());
}

bool CXMLSettings::WriteDocument(const CString& path, const std::string& text, bool utf16)
{
    // A document loaded with bytes that are no UTF-8 cannot be written as UTF-16.
    if (utf16 && !IsValidUtf8(text)) return false;
    // Replaced whole: another program reading the file, or a crash, never sees a part.
    const std::string target = win::ToSystemPath(path.View());
    // The text is already UTF-8 and goes out as it is, without a byte order mark.
    if (!utf16)
        return ReplaceFileWhole(target, text);
    const std::u16string wide = Utf8ToUtf16(text);
    // The little-endian byte order mark; each unit then follows low byte first, so 'A' becomes 41
    // 00.
    std::string bytes{static_cast<char>(0xFF), static_cast<char>(0xFE)};
    bytes.reserve(2 + 2 * wide.size());
    for (const char16_t c : wide) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return ReplaceFileWhole(target, bytes);
}

bool CXMLSettings::Save(const CString& path)
{
    if (!m_document) return false;
    std::ostringstream out;
    // Written by hand because the encoding must be named; format_no_declaration stops pugixml from
    // adding a second declaration.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    m_document->save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return WriteDocument(path, out.str(), false);
}

// keepEncoding selects UTF-16 and otherwise the file is UTF-8. The tree is put out as UTF-8 either
// way, and WriteDocument makes the UTF-16 bytes, so the encoding named in the declaration has to
// follow the same flag.
bool CXMLSettings::SaveFormatted(const CString& path, bool keepEncoding)
{
    if (!m_document) return false;
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"" << (keepEncoding ? "UTF-16" : "UTF-8") << "\" standalone=\"yes\"?>\n";
    m_document->save(out, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return WriteDocument(path, out.str(), keepEncoding);
}

// Creates the document on demand even for a lookup, but adds a root element only when lookupOnly
// is false. An existing document element is used whatever its name is.
pugi::xml_node CXMLSettings::GetRootNode(bool lookupOnly)
{
    if (!m_document && !Create()) return {};
    pugi::xml_node root = m_document->document_element();
    if (root || lookupOnly) return root;
    // Without a valid root name nothing is created, and the write that asked for the node returns
    // false.
    if (!IsElementName(m_rootName.View())) return {};
    root = m_document->append_child(m_rootName.GetString());
    if (m_dataTypes) root.append_attribute("xmlns:dt") = kDataTypeNamespace;
    root.append_attribute("version") = m_version.GetString();
    return root;
}

// The path starts below the document element, whose own name is not part of it. An empty section
// gives no node, so the document element itself cannot be reached or deleted this way.
pugi::xml_node CXMLSettings::GetSectionNode(const CString& section, bool lookupOnly)
{
    const pugi::xml_node root = GetRootNode(lookupOnly);
    if (!root || section.IsEmpty()) return {};
    const CString path = CleanName(section);
    const pugi::xml_node node = SelectPath(root, path);
    if (node || lookupOnly) return node;
    return CreatePath(root, path);
}

// With lookupOnly false, missing parts of both section and name are created. The name may itself
// be a path, since CleanName keeps '/'.
pugi::xml_node CXMLSettings::GetValueNode(const CString& section, const CString& name, bool lookupOnly)
{
    const pugi::xml_node sectionNode = GetSectionNode(section, lookupOnly);
    if (!sectionNode) return {};
    const CString path = CleanName(name);
    const pugi::xml_node node = SelectPath(sectionNode, path);
    if (node || lookupOnly) return node;
    return CreatePath(sectionNode, path);
}

// Reuses the parts that exist and appends only the missing ones: with "App" present, "App/Bars"
// adds just "Bars".
pugi::xml_node CXMLSettings::CreatePath(pugi::xml_node parent, const CString& path)
{
    std::vector<std::string> parts;
    if (!parent || !SplitPath(path, parts)) return {};
    pugi::xml_node node = parent;
    for (const auto& part : parts) {
        pugi::xml_node child = node.child(part.c_str());
        node = child ? child : node.append_child(part.c_str());
    }
    return node;
}

// Works byte by byte and keeps '/' as the path separator. Different names may end up the same:
// "Tool Bar" and "Tool_Bar" address one element.
CString CXMLSettings::CleanName(const CString& name)
{
    std::string clean = name.Str();
    for (char& c : clean) {
        const auto u = static_cast<unsigned char>(c);
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
                          u == '.' || u == '/' || u == '\\' || u == '_';
        if (!keep) c = '_';
    }
    // An element name cannot start with a digit, '-' or '.', so "2 Bars" becomes "_2_Bars".
    if (!clean.empty() && ((clean[0] >= '0' && clean[0] <= '9') || clean[0] == '-' || clean[0] == '.'))
        clean.insert(clean.begin(), '_');
    return CString(std::move(clean));
}

// Indexed by the variant's alternative, so the order of the names must follow the order of the
// types in XmlVariant. An empty variant counts as "string".
const char* CXMLSettings::GetDataTypeName(const XmlVariant& value)
{
    static const char* const names[] = {"string", "i1",  "ui1",        "i2",       "ui2",     "i4",
                                        "ui4",    "int", "r4",         "r8",       "Fixed.14.4", "dateTime",
                                        "Boolean", "bin.base64", "string"};
    // Checks only the number of names; swapped entries would still compile.
    static_assert(std::size(names) == std::variant_size_v<XmlVariant>);
    return names[value.index()];
}

// Gives the text whatever dt:dt says, so a number 7 reads as "7". text is unchanged when the
// element is missing.
bool CXMLSettings::ReadText(const CString& section, const CString& name, CString& text)
{
    const pugi::xml_node node = GetValueNode(section, name, true);
    if (!node) return false;
    text = Utf8ToAnsi(ElementText(node));
    return true;
}

// Parses the text by the element's dt:dt attribute and treats an element without one as a string.
// value is replaced only when parsing succeeds.
bool CXMLSettings::ReadValue(const CString& section, const CString& name, XmlVariant& value, bool setType)
{
    pugi::xml_node node = GetValueNode(section, name, true);
    if (!node) return false;
    // The alternative that value holds on entry names the type. The attribute is changed in the
    // tree before parsing, and stays changed if parsing then fails.
    if (setType) SetDataType(node, GetDataTypeName(value));
    const pugi::xml_attribute type = node.attribute(kDataTypeAttribute);
    XmlVariant read;
    if (!ParseTyped(type ? CString(type.value()) : CString("string"), ElementText(node), read)) return false;
    value = std::move(read);
    return true;
}

bool CXMLSettings::GetBinarySize(const CString& section, const CString& name, int& size)
{
    XmlVariant value;
    if (!ReadValue(section, name, value)) return false;
    const auto* bytes = std::get_if<std::vector<BYTE>>(&value);
    if (!bytes) return false;
    size = static_cast<int>(bytes->size());
    return true;
}

// Copies the smaller of length and the stored size: 10 stored bytes into a buffer of 4 give copied
// = 4 and still true. Fails for a value that is not bin.base64, and then leaves copied alone.
bool CXMLSettings::ReadBinary(const CString& section, const CString& name, int length, void* buffer, int& copied)
{
    XmlVariant value;
    if (!ReadValue(section, name, value)) return false;
    const auto* bytes = std::get_if<std::vector<BYTE>>(&value);
    if (!bytes) return false;
    // The outer maximum turns a negative length into a copy of nothing.
    const int count = std::max(0, std::min(length, static_cast<int>(bytes->size())));
    if (count > 0) std::copy_n(bytes->data(), count, static_cast<BYTE*>(buffer));
    copied = count;
    return true;
}

// The block holds strings that each end in a zero byte, with an empty string as the end mark. list
// is cleared first, so it is empty after a failure.
bool CXMLSettings::ReadStringList(const CString& section, const CString& name, CStringArray& list)
{
    list.RemoveAll();
    XmlVariant value;
    if (!ReadValue(section, name, value)) return false;
    const auto* bytes = std::get_if<std::vector<BYTE>>(&value);
    if (!bytes) return false;
    std::string_view block(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    while (!block.empty()) {
        const auto end = block.find('\0');
        const std::string_view text = block.substr(0, end);
        // The end mark; anything stored behind it is ignored.
        if (text.empty()) break;
        list.Add(CString(text));
        if (end == std::string_view::npos) break;
        block.remove_prefix(end + 1);
    }
    return true;
}

// Gives one "name=value" line for each direct child element. Deeper levels are not listed; their
// text is joined into the value of the child above them.
bool CXMLSettings::ReadSection(const CString& section, CStringArray& lines)
{
    lines.RemoveAll();
    const pugi::xml_node node = GetSectionNode(section, true);
    if (!node) return false;
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        CString line;
        line.Format("%s=%s", child.name(), Utf8ToAnsi(ElementText(child)).GetString());
        lines.Add(line);
    }
    return true;
}

bool CXMLSettings::ReadAttribute(const CString& section, const CString& name, const CString& attribute,
                                 CString& text)
{
    const pugi::xml_node node = GetValueNode(section, name, false);
    if (!node) return false;
    text = Utf8ToAnsi(node.attribute(AnsiToUtf8(attribute).c_str()).value());
    return true;
}

// Sets the text without touching dt:dt. The node is const only as a handle; the element behind it
// can still be changed.
bool CXMLSettings::WriteText(const CString& section, const CString& name, const CString& text)
{
    const pugi::xml_node node = GetValueNode(section, name, false);
    if (!node) return false;
    SetElementText(node, AnsiToUtf8(text));
    return true;
}

// Sets type and text together, so writing a value of another type over an old one leaves a
// matching pair.
bool CXMLSettings::WriteValue(const CString& section, const CString& name, const XmlVariant& value)
{
    const pugi::xml_node node = GetValueNode(section, name, false);
    if (!node) return false;
    SetDataType(node, GetDataTypeName(value));
    SetElementText(node, std::visit(TypedText{}, value));
    return true;
}

bool CXMLSettings::WriteBinary(const CString& section, const CString& name, const void* data, int length)
{
    // A null pointer is allowed for length 0 only, which stores an empty block that reads back
    // with size 0.
    if (length < 0 || (length > 0 && data == nullptr)) return false;
    const auto* bytes = static_cast<const BYTE*>(data);
    return WriteValue(section, name, std::vector<BYTE>(bytes, bytes + length));
}

// "ab" and "c" become the six bytes a b 0 c 0 0. An empty string in the list looks like the end
// mark, so ReadStringList stops there.
bool CXMLSettings::WriteStringList(const CString& section, const CString& name, const CStringArray& list)
{
    std::vector<BYTE> block;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        const CString& text = list[i];
        block.insert(block.end(), text.Str().begin(), text.Str().end());
        block.push_back(0);
    }
    block.push_back(0);
    return WriteValue(section, name, block);
}

// Deletes the section first, so elements not named in lines do not survive. Without lines the
// section stays deleted, and ReadSection then finds nothing.
bool CXMLSettings::WriteSection(const CString& section, const CStringArray& lines)
{
    DeleteSection(section);
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        const CString& line = lines[i];
        const int equals = line.Find('=');
        // Split at the first '=', so "a=b=c" gives name "a" and value "b=c". A line without '='
        // becomes a name with empty text.
        const CString name = equals < 0 ? line : line.Left(equals);
        const CString value = equals < 0 ? CString() : line.Mid(equals + 1);
        if (!WriteText(section, name, value)) break;
    }
    return true;
}

bool CXMLSettings::WriteAttribute(const CString& section, const CString& name, const CString& attribute,
                                  const CString& text)
{
    pugi::xml_node node = GetValueNode(section, name, false);
    const std::string attributeName = AnsiToUtf8(attribute);
    // The same rule as for element names: ':' is refused, so dt:dt and xmlns:dt cannot be set
    // through here.
    if (!node || !IsElementName(attributeName)) return false;
    pugi::xml_attribute a = node.attribute(attributeName.c_str());
    if (!a) a = node.append_attribute(attributeName.c_str());
    return a.set_value(AnsiToUtf8(text).c_str());
}

void CXMLSettings::DeleteValue(const CString& section, const CString& name)
{
    // A lookup only, so deleting a missing value creates nothing.
    const pugi::xml_node node = GetValueNode(section, name, true);
    if (node) node.parent().remove_child(node);
}

// Removes the element with everything below it; a missing section is left as it is, without an
// error.
void CXMLSettings::DeleteSection(const CString& section)
{
    const pugi::xml_node node = GetSectionNode(section, true);
    if (node) node.parent().remove_child(node);
}
