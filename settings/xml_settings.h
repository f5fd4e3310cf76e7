#pragma once
// CXMLSettings: one XML settings document in memory, its values addressed by
// a section path ("Displays/General") and a value name, like registry keys
// and values. Values are plain element text, or typed text whose data type
// is named by a "dt:dt" attribute (namespace urn:schemas-microsoft-com:datatypes).
// Section and value names, and texts, are in the ANSI code page; the
// document itself is Unicode. A text that is no UTF-8 in a loaded file (a
// hand-edited Latin-1 byte) reads as empty, as Utf8ToAnsi gives it. Elements
// may nest to any depth. Failures are reported only by the results.
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

// The value kinds of the typed elements, each with its data-type name.
struct XmlInt {  // "int"
    int value = 0;
    bool operator==(const XmlInt&) const = default;
};
struct XmlCurrency {  // "Fixed.14.4": the value times 10000
    std::int64_t scaled = 0;
    bool operator==(const XmlCurrency&) const = default;
};
struct XmlDateTime {  // "dateTime", no time zone
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    bool operator==(const XmlDateTime&) const = default;
};

// Empty, i1, ui1, i2, ui2, i4, ui4, int, r4, r8, Fixed.14.4, dateTime,
// Boolean, bin.base64 and string (an element without data type reads as string).
using XmlVariant = std::variant<std::monostate, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                                std::int32_t, std::uint32_t, XmlInt, float, double, XmlCurrency, XmlDateTime, bool,
                                std::vector<BYTE>, CString>;

class CXMLSettings {
public:
    CXMLSettings();
    CXMLSettings(const CString& rootName, const CString& version, bool dataTypes);
    ~CXMLSettings();
    CXMLSettings(const CXMLSettings&) = delete;
    CXMLSettings& operator=(const CXMLSettings&) = delete;

    bool Create();
    void Close();
    // UTF-8 or UTF-16 with a byte-order mark, with or without a declaration.
    bool Load(const CString& path);
    bool LoadXml(const CString& xml);
    // False, with an empty text, when the document holds bytes that are no UTF-8.
    bool GetXml(CString& xml);
    bool Save(const CString& path);
    // Indented, standalone="yes"; UTF-8 unless keepEncoding (then UTF-16 with a byte-order mark).
    bool SaveFormatted(const CString& path, bool keepEncoding = false);

    bool ReadText(const CString& section, const CString& name, CString& text);
    bool ReadValue(const CString& section, const CString& name, XmlVariant& value, bool setType = false);
    bool GetBinarySize(const CString& section, const CString& name, int& size);
    bool ReadBinary(const CString& section, const CString& name, int length, void* buffer, int& copied);
    bool ReadStringList(const CString& section, const CString& name, CStringArray& list);
    bool ReadSection(const CString& section, CStringArray& lines);
    bool ReadAttribute(const CString& section, const CString& name, const CString& attribute, CString& text);
    bool WriteText(const CString& section, const CString& name, const CString& text);
    bool WriteValue(const CString& section, const CString& name, const XmlVariant& value);
    bool WriteBinary(const CString& section, const CString& name, const void* data, int length);
    bool WriteStringList(const CString& section, const CString& name, const CStringArray& list);
    bool WriteSection(const CString& section, const CStringArray& lines);
    bool WriteAttribute(const CString& section, const CString& name, const CString& attribute, const CString& text);
    void DeleteValue(const CString& section, const CString& name);
    void DeleteSection(const CString& section);

    // Any character but ASCII letters, digits and - . / \ _ becomes "_"; a
    // leading digit, "-" or "." gets one "_" in front.
    static CString CleanName(const CString& name);
    static const char* GetDataTypeName(const XmlVariant& value);

private:
    pugi::xml_node GetRootNode(bool lookupOnly);
    pugi::xml_node GetSectionNode(const CString& section, bool lookupOnly);
    pugi::xml_node GetValueNode(const CString& section, const CString& name, bool lookupOnly);
    static pugi::xml_node CreatePath(pugi::xml_node parent, const CString& path);
    bool WriteDocument(const CString& path, const std::string& text, bool utf16);

    std::unique_ptr<pugi::xml_document> m_document;
    CString m_rootName = "settings";
    CString m_version = "1.0";
    bool m_dataTypes = true;
};
