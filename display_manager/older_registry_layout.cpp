/*
 * Reads displays, the list of running displays and two start-up options from the current user's
 * registry, and deletes such entries. ImportDisplays takes the subkeys found under each display
 * kind as titles, then has ImportRunningDisplays fill a scratch set to learn which of them were
 * active. Keys are held by OpenKey, and one that cannot be opened counts as nothing stored, not as
 * an error. DeleteStartupOptions also removes the list of running displays, so an import has to
 * come first.
 */
#include "display_manager/older_registry_layout.h"

#include "display_manager/display_kinds.h"
#include "platform/registry/registry.h"
#include "settings/registry_tree.h"
#include "settings/vyk_registry.h"

#include <vector>

namespace older_registry_detail
{

constexpr int kProduct = 2;
// The displays' own keys lie under this component; the list of running displays and the start-up
// options lie under the controller's.
constexpr int kDisplayComponent = 2;
constexpr int kControllerComponent = 1;

// Closes the key when it goes out of scope.
class OpenKey
{
public:
    // A failed open leaves a null handle instead of reporting an error, so the object must be
    // tested before get() is used.
    OpenKey(const CString& path, REGSAM access)
    {
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path.GetString(), 0, access, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~OpenKey()
    {
        if (m_key != nullptr)
            RegCloseKey(m_key);
    }
    // Not copyable, because two objects with one handle would close it twice.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }

private:
    HKEY m_key = nullptr;
};

// A text of the record from offset up to its NUL, at most up to the record's end.
CString RecordText(const BYTE* data, int offset)
{
    // The caller must have checked that data holds kRunningRecordSize bytes;
    // ParseRunningDisplayRecord does so.
    const char* begin = reinterpret_cast<const char*>(data) + offset;
    int length = 0;
    // The bound is tested before the byte is read, so a text without a NUL stops at the record's
    // end.
    while (offset + length < dm::kRunningRecordSize && begin[length] != '\0')
        ++length;
    return CString(begin, length);
}

// Accepts only a REG_DWORD of full size. On failure value keeps what the caller put there, which
// lets ReadStartupOptions preset zeros.
bool ReadDword(HKEY key, const char* name, DWORD& value)
{
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(data))
        return false;
    value = data;
    return true;
}

// Points at string literals, so nothing here is owned or freed.
struct StartupValues
{
    const char* application;
    const char* start;
    const char* save;
};

bool StartupValuesOf(int variant, StartupValues& values)
{
    switch (variant) {
    case 0: values = {"Controller", "Retrieve Displays on Start", "Save Displays on Exit"}; return true;
    case 1: values = {"Tallyvane", "Start Displays", "Save Displays"}; return true;
    default: return false;
    }
}

} // namespace older_registry_detail

// True means that the key existed when it was looked up; the outcome of the deletion itself is not
// reported.
bool DeleteOlderDisplayRegistryKey(const CString& title, int kind)
{
    namespace detail = older_registry_detail;
    const CString application = GetDisplayKindCaption(kind) + "\\" + title;
    {
        // Opened only to see whether the key exists. The block closes the handle before the
        // deletion, since Windows keeps a deleted key until its last handle is closed.
        const detail::OpenKey key(
            BuildRegistryKeyPath(application.GetString(), nullptr, detail::kProduct, detail::kDisplayComponent),
            KEY_QUERY_VALUE);
        if (!key)
            return false;
    }
    DeleteApplicationKey(application.GetString(), detail::kProduct, detail::kDisplayComponent);
    return true;
}

namespace dm
{

CString MakeRunningDisplayValueName(int n)
{
    CString name;
    // The width of two pads with a blank, which is part of the stored name: 1 gives "Display 1"
    // and 12 gives "Display12".
    name.Format("Display%2d", n);
    return name;
}

bool ParseRunningDisplayRecord(const BYTE* data, DWORD size, CString& program, CString& title)
{
    // A record that is too short is refused before either output is written; a longer one is
    // accepted and its surplus ignored.
    if (data == nullptr || size < static_cast<DWORD>(kRunningRecordSize))
        return false;
    program = older_registry_detail::RecordText(data, kRunningRecordProgram);
    title = older_registry_detail::RecordText(data, kRunningRecordTitle);
    return true;
}

// Adds to the set without clearing it. The result tells whether the registry held any display, not
// whether the set has some.
bool CSetRegImport::ImportDisplays(CSet& set)
{
    namespace detail = older_registry_detail;
    bool found = false;
    for (int kind = DISPLAY_KIND_FIRST; kind <= DISPLAY_KIND_LAST; ++kind) {
        const CString caption = GetDisplayKindCaption(kind);
        const detail::OpenKey key(
            BuildRegistryKeyPath(caption.GetString(), nullptr, detail::kProduct, detail::kDisplayComponent),
            KEY_READ);
        if (!key)
            continue;
        for (DWORD index = 0;; ++index) {
            // Registry key names have at most 255 characters, so the buffer also has room for the
            // NUL. The length is set anew for each subkey because the call overwrites it with the
            // length found.
            char name[256] = {};
            DWORD length = sizeof(name);
            if (RegEnumKeyEx(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            CDisplay display(kind, CString(name, static_cast<int>(length)), false, true);
            display.rect = RECT{0, 0, 0, 0};
            display.state = 1;
            set.AddOrUpdateDisplay(display);
            found = true;
        }
    }
    CSet running;
    ImportRunningDisplays(running);
    // Goes through the whole set, so displays that were in it before the import get their active
    // mark overwritten too. Only the entries change, not the map, so the iteration stays valid.
    for (const auto& entry : set.GetDisplays()) {
        CDisplay* display = set.FindDisplay(entry.second.title, entry.second.kind);
        if (display != nullptr)
            display->active = running.ContainsDisplay(display->title, display->kind);
    }
    return found;
}

bool CSetRegImport::ImportRunningDisplays(CSet& set)
{
    namespace detail = older_registry_detail;
    // Replaces the set's contents, unlike ImportDisplays, and does so even when the key is
    // missing.
    set.Clear();
    const detail::OpenKey key(
        BuildRegistryKeyPath("Controller", "Displays", detail::kProduct, detail::kControllerComponent),
        KEY_QUERY_VALUE);
    if (key) {
        std::vector<BYTE> record(static_cast<size_t>(kRunningRecordSize));
        // The values are numbered from 1 and the first gap ends the list: with 1, 2 and 4 stored,
        // only 1 and 2 are read. A value larger than the record also ends it, as the query then
        // fails.
        for (int n = 1;; ++n) {
            DWORD type = 0;
            DWORD size = static_cast<DWORD>(record.size());
            if (RegQueryValueEx(key.get(), MakeRunningDisplayValueName(n).GetString(), nullptr, &type, record.data(),
                                &size) != ERROR_SUCCESS)
                break;
            CString program, title;
            if (!ParseRunningDisplayRecord(record.data(), size, program, title))
                break;
            const int kind = GetDisplayKindFromProgram(program);
            // An unknown program or an empty title skips just this record, whereas a record that
            // is too short ends the loop above.
            if (kind != 0 && !title.IsEmpty())
                set.AddOrUpdateDisplay(CDisplay(kind, title, true, true));
        }
    }
    return !set.GetDisplays().empty();
}

// An unknown variant leaves start and save untouched. Otherwise both are set, even when the result
// is false: with only the start value stored as 1, start is true, save is false and the function
// returns false.
bool CSetRegImport::ReadStartupOptions(int variant, bool& start, bool& save)
{
    namespace detail = older_registry_detail;
    detail::StartupValues values{};
    if (!detail::StartupValuesOf(variant, values))
        return false;
    DWORD startValue = 0;
    DWORD saveValue = 0;
    bool readStart = false;
    bool readSave = false;
    const detail::OpenKey key(
        BuildRegistryKeyPath(values.application, nullptr, detail::kProduct, detail::kControllerComponent),
        KEY_QUERY_VALUE);
    if (key) {
        readStart = detail::ReadDword(key.get(), values.start, startValue);
        readSave = detail::ReadDword(key.get(), values.save, saveValue);
    }
    // Only the value 1 means on; a missing value stays 0 and reads as off.
    start = startValue == 1;
    save = saveValue == 1;
    return readStart && readSave;
}

void CSetRegImport::DeleteStartupOptions(int variant)
{
    namespace detail = older_registry_detail;
    detail::StartupValues values{};
    if (detail::StartupValuesOf(variant, values)) {
        // Deleting a value needs the right to set values, not the query right used for reading.
        const detail::OpenKey key(
            BuildRegistryKeyPath(values.application, nullptr, detail::kProduct, detail::kControllerComponent),
            KEY_SET_VALUE);
        if (key) {
            RegDeleteValue(key.get(), values.start);
            RegDeleteValue(key.get(), values.save);
        }
    }
    // Stands outside the variant test, so the stored list of running displays goes even when the
    // variant is unknown.
    CVYKRegistry::DeleteKeyTree("Controller", "Displays", detail::kProduct, detail::kControllerComponent);
}

} // namespace dm
