/*
 * Keeps named values in one section of an XML settings document and turns them into the Windows
 * types that callers ask for. A typed write hands its C++ type to XmlVariant, and that type
 * decides the data type stored with the element. A numeric or Boolean read goes through
 * ReadConverted, which fetches the stored variant and lets ConvertVariant fit it to the requested
 * type, so a value may be read back as a type other than the one written. Text and byte blocks go
 * straight to the document. Value calls share m_sectionPath, which must be built before them, and
 * report 1 for success and 0 for failure.
 */
#include "settings/vyk_settings.h"

#include "platform/mfc/cexception.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace {

// Serves both as the byte count of the stored block and as the length field inside it, so the two
// agree.
constexpr int kSettingsPlacementSize = sizeof(WINDOWPLACEMENT);
constexpr int kSettingsDisplaySize = sizeof(DisplayRegistrySettings);

// A number read from an element without data type; a full stop is the decimal sign.
std::optional<double> ParseNumber(const CString& text)
{
    std::string_view view = text.View();
    const auto first = view.find_first_not_of(" \t\r\n");
    // Empty or blank text is no number, rather than zero.
    if (first == std::string_view::npos) return std::nullopt;
    view = view.substr(first, view.find_last_not_of(" \t\r\n") - first + 1);
    // from_chars accepts a leading minus but no plus, so the plus is taken off first.
    if (view.front() == '+') view.remove_prefix(1);
    double number = 0;
    const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), number);
    // The whole text has to be used up: "12" parses, "12px" gives none.
    if (ec != std::errc() || end != view.data() + view.size()) return std::nullopt;
    return number;
}

// The variant as a number, as the platform's variant conversion sees it:
// Boolean true is -1, a currency its value, a text parsed; none for bytes and dates.
std::optional<double> AsNumber(const XmlVariant& value)
{
    return std::visit(
        [](const auto& v) -> std::optional<double> {
            using V = std::decay_t<decltype(v)>;
            // Tested before is_arithmetic_v, which also holds for bool and would turn true into 1
            // instead of -1.
            if constexpr (std::is_same_v<V, bool>)
                return v ? -1.0 : 0.0;
            else if constexpr (std::is_arithmetic_v<V>)
                return static_cast<double>(v);
            else if constexpr (std::is_same_v<V, XmlInt>)
                return static_cast<double>(v.value);
            else if constexpr (std::is_same_v<V, XmlCurrency>)
                return static_cast<double>(v.scaled) / 10000.0;
            else if constexpr (std::is_same_v<V, CString>)
                return ParseNumber(v);
            else
                return std::nullopt;
        },
        value);
}

// Converts to the requested type; false when it does not fit.
template <class T>
bool ConvertVariant(const XmlVariant& value, T& out)
{
    // The words true and false are matched first, in any letter case. Other text must parse as a
    // number, where non-zero means true: "2" gives true, "yes" fails.
    if constexpr (std::is_same_v<T, bool>) {
        if (const auto* text = std::get_if<CString>(&value)) {
            if (text->CompareNoCase("true") == 0) return out = true, true;
            if (text->CompareNoCase("false") == 0) return out = false, true;
        }
        const auto number = AsNumber(value);
        if (!number || std::isnan(*number)) return false;
        out = *number != 0;
        return true;
    } else {
        // Boolean true stays all bits set in every integer width.
        if (const auto* flag = std::get_if<bool>(&value)) return out = static_cast<T>(*flag ? -1 : 0), true;
        const auto number = AsNumber(value);
        if (!number || std::isnan(*number)) return false;
        if constexpr (std::is_floating_point_v<T>) {
            // A finite number too large for a float fails, such as 1e39; an infinity passes
            // through as an infinity.
            if (std::isfinite(*number) && std::fabs(*number) > std::numeric_limits<T>::max()) return false;
            out = static_cast<T>(*number);
        } else {
            // Round half to even, as the variant conversion does.
            const double rounded = std::nearbyint(*number);
            // The range is tested after rounding: for a BYTE, 255.4 becomes 255 and fits, while
            // 255.5 becomes 256 and fails. Infinities fail here too.
            if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
                rounded > static_cast<double>(std::numeric_limits<T>::max()))
                return false;
            out = static_cast<T>(rounded);
        }
        return true;
    }
}

}  // namespace

CVYKSettings::CVYKSettings(const CString& rootName, const CString& fileId) : CVYKSettings(rootName, fileId, CString())
{
}

CVYKSettings::CVYKSettings(const CString& rootName, const CString& fileId, const CString& subSection)
    : m_rootName(rootName), m_fileId(fileId), m_subSection(subSection)
{
    BuildSectionPath();
}

// Must run after each change of m_rootName or m_subSection, since reads and writes use only the
// joined path. Root "App" gives "App/Bars" for both "Bars" and "/Bars", and plain "App" for an
// empty sub-section.
void CVYKSettings::BuildSectionPath()
{
    if (m_rootName.IsEmpty()) AfxThrowInvalidArgException();
    m_sectionPath = m_rootName;
    if (m_subSection.IsEmpty()) return;
    if (m_subSection[0] != '/') m_sectionPath += '/';
    m_sectionPath += m_subSection;
}

// Replaces the former sub-section instead of going below it. The document stays as it is; only
// later calls look in the new place.
void CVYKSettings::SetSection(const CString& subSection)
{
    m_subSection = subSection;
    BuildSectionPath();
}

// Root "App" and identifier "main" give "Settings.App.main.xml".
CString CVYKSettings::MakeFileName(const CString& rootName, const CString& fileId)
{
    return "Settings." + rootName + "." + fileId + ".xml";
}

CString CVYKSettings::GetFileName() const { return MakeFileName(m_rootName, m_fileId); }

bool CVYKSettings::Load(const CString& folder) { return LoadFile(folder, GetFileName()); }

// The name is used as given, extension included, whereas SaveFile adds ".xml" itself.
bool CVYKSettings::LoadFile(const CString& folder, const CString& fileName)
{
    return m_document.Load(folder + "\\" + fileName);
}

bool CVYKSettings::Save(const CString& folder, bool formatted, CString* path)
{
    const CString file = folder + "\\" + GetFileName();
    // Set before the attempt, so the caller can name the file even when saving fails.
    if (path) *path = file;
    return formatted ? m_document.SaveFormatted(file, false) : m_document.Save(file);
}

bool CVYKSettings::SaveFile(const CString& folder, const CString& fileName, bool formatted)
{
    const CString file = folder + "\\" + fileName + ".xml";
    return formatted ? m_document.SaveFormatted(file, false) : m_document.Save(file);
}

// The alternative held by the variant selects the dt:dt name written, which is why the callers
// below brace or cast to exact-width types.
int CVYKSettings::Write(const CString& name, const XmlVariant& value)
{
    return m_document.WriteValue(m_sectionPath, name, value) ? 1 : 0;
}

// The conversion goes into a local first, so value is untouched when the element is missing or
// does not fit. A caller can therefore preset a default and ignore the result.
template <class T>
int CVYKSettings::ReadConverted(const CString& name, T& value)
{
    XmlVariant stored;
    if (!m_document.ReadValue(m_sectionPath, name, stored)) return 0;
    T converted{};
    if (!ConvertVariant(stored, converted)) return 0;
    value = converted;
    return 1;
}

int CVYKSettings::WriteBool(const CString& name, bool value) { return Write(name, value); }

int CVYKSettings::WriteWord(const CString& name, WORD value) { return Write(name, std::uint16_t{value}); }

int CVYKSettings::WriteDword(const CString& name, DWORD value) { return Write(name, std::uint32_t{value}); }

int CVYKSettings::WriteBinary(const CString& name, const void* data, int length)
{
    return m_document.WriteBinary(m_sectionPath, name, data, length) ? 1 : 0;
}

// Goes around XmlVariant: a new element gets no dt:dt attribute. ReadCString likewise takes the
// text whatever the element's type is.
int CVYKSettings::WriteCString(const CString& name, const CString& value)
{
    return m_document.WriteText(m_sectionPath, name, value) ? 1 : 0;
}

int CVYKSettings::WriteDouble(const CString& name, double value) { return Write(name, value); }

int CVYKSettings::WriteFloat(const CString& name, float value) { return Write(name, value); }

int CVYKSettings::WriteLong(const CString& name, LONG value) { return Write(name, std::int32_t{value}); }

int CVYKSettings::WriteUInt(const CString& name, UINT value) { return Write(name, std::uint32_t{value}); }

// XmlInt keeps this apart from WriteLong: the element is marked "int" here and "i4" there.
int CVYKSettings::WriteInt(const CString& name, int value) { return Write(name, XmlInt{value}); }

// The cast selects the signed 8-bit alternative, so the character is stored as a number: 'A' is
// written as 65.
int CVYKSettings::WriteChar(const CString& name, char value) { return Write(name, static_cast<std::int8_t>(value)); }

int CVYKSettings::WriteByte(const CString& name, BYTE value) { return Write(name, std::uint8_t{value}); }

// Taken by value, so setting the length changes this copy and not the caller's structure. The
// block is the raw memory of the structure, so a change of its layout changes what is stored.
int CVYKSettings::WriteWindowPlacement(WINDOWPLACEMENT placement)
{
    placement.length = kSettingsPlacementSize;
    return WriteBinary("WindowPlacement", &placement, kSettingsPlacementSize);
}

int CVYKSettings::WriteDisplaySettings(DisplayRegistrySettings settings)
{
    settings.placement.length = kSettingsPlacementSize;
    return WriteBinary("DspSettings", &settings, kSettingsDisplaySize);
}

int CVYKSettings::ReadBool(const CString& name, bool& value) { return ReadConverted(name, value); }

int CVYKSettings::ReadWord(const CString& name, WORD& value) { return ReadConverted(name, value); }

int CVYKSettings::ReadDword(const CString& name, DWORD& value) { return ReadConverted(name, value); }

// Copies at most length bytes. The copied count is dropped, so 1 does not mean that the buffer was
// filled; GetBinarySize tells the stored size.
int CVYKSettings::ReadBinary(const CString& name, void* data, int length)
{
    int copied = 0;
    return m_document.ReadBinary(m_sectionPath, name, length, data, copied) ? 1 : 0;
}

int CVYKSettings::GetBinarySize(const CString& name, DWORD& size)
{
    int bytes = 0;
    if (!m_document.GetBinarySize(m_sectionPath, name, bytes)) return 0;
    size = static_cast<DWORD>(bytes);
    return 1;
}

int CVYKSettings::ReadCString(const CString& name, CString& value)
{
    return m_document.ReadText(m_sectionPath, name, value) ? 1 : 0;
}

int CVYKSettings::ReadDouble(const CString& name, double& value) { return ReadConverted(name, value); }

int CVYKSettings::ReadFloat(const CString& name, float& value) { return ReadConverted(name, value); }

int CVYKSettings::ReadLong(const CString& name, LONG& value) { return ReadConverted(name, value); }

int CVYKSettings::ReadUInt(const CString& name, UINT& value) { return ReadConverted(name, value); }

int CVYKSettings::ReadInt(const CString& name, int& value) { return ReadConverted(name, value); }

// Reads through int8_t, the type WriteChar stores, so the accepted range is -128 to 127 whether or
// not char is signed.
int CVYKSettings::ReadChar(const CString& name, char& value)
{
    std::int8_t small = 0;
    if (!ReadConverted(name, small)) return 0;
    value = static_cast<char>(small);
    return 1;
}

int CVYKSettings::ReadByte(const CString& name, BYTE& value) { return ReadConverted(name, value); }

int CVYKSettings::ReadWindowPlacement(WINDOWPLACEMENT& placement)
{
    // A shorter stored block fills only its own length.
    placement.length = kSettingsPlacementSize;
    return ReadBinary("WindowPlacement", &placement, kSettingsPlacementSize);
}

int CVYKSettings::ReadDisplaySettings(DisplayRegistrySettings& settings)
{
    settings.placement.length = kSettingsPlacementSize;
    return ReadBinary("DspSettings", &settings, kSettingsDisplaySize);
}

CString CVYKSettings::GetPath() { return m_sectionPath; }

int CVYKSettings::DeleteSection(const CString& name)
{
    m_document.DeleteSection(name);
    return 1;
}

namespace {
// Shared by WriteBarState and ReadBarState so that both use the same element: "Main" gives
// "MainBarState".
CString BarStateValueName(const CString& name) { return name + "BarState"; }
} // namespace

int CVYKSettings::WriteBarState(const BarLayout& layout, const CString& name)
{
    const std::vector<std::uint8_t> bytes = SerializeBarLayout(layout);
    return WriteBinary(BarStateValueName(name), bytes.data(), static_cast<int>(bytes.size()));
}

// Fetches the size, then the bytes, then decodes and checks the layout against the target. Apply
// comes last, so a layout that fails to decode or to validate is never applied.
int CVYKSettings::ReadBarState(IBarLayoutTarget& target, const CString& name)
{
    DWORD size = 0;
    if (!GetBinarySize(BarStateValueName(name), size)) return 0;
    std::vector<std::uint8_t> bytes(size);
    // An empty block skips the read and is left to DeserializeBarLayout to accept or refuse.
    if (size > 0 && !ReadBinary(BarStateValueName(name), bytes.data(), static_cast<int>(size))) return 0;
    const std::optional<BarLayout> layout = DeserializeBarLayout(bytes.data(), bytes.size());
    if (!layout || !IsDockStateValid(target, *layout)) return 0;
    return target.Apply(*layout) ? 1 : 0;
}
