/*
 * Turns product and component numbers into registry key paths and reads and writes typed values
 * under one open key. The constructors call Open, which builds the path and keeps the key in
 * m_key; the typed methods then pass through Write and Read, or call the registry directly, and
 * answer 1 for success and 0 for failure. GetProductVersion puts another key in m_key. Toolbar
 * layouts and DeleteSection bypass that key and work below HKEY_CURRENT_USER on paths of their
 * own.
 */
#include "settings/vyk_registry.h"

#include "core/file_version.h"
#include "core/program_messages.h"
#include "core/unicode.h"
#include "core/vlog.h"

#include <vector>

IMPLEMENT_DYNAMIC(CVYKRegistry, CObject)

namespace {

// One row of the product table. Numbers are looked up rather than used as an index, so gaps such
// as the missing 10 are allowed, and several products may share a folder and differ by version.
struct ProductEntry {
    int product;
    const char* folder;
    double version;
};

// Product 4's version is the single-precision 1.1 widened, as the suite stores it.
const ProductEntry kProducts[] = {
    {1, "\\Zelvo", 7.0},   {2, "\\Zelvo", 8.0},    {3, "\\Dunmarrow", 2.0}, {4, "\\Fenwright", double(1.1f)},
    {5, "\\Larkspool", 1.0}, {6, "\\Brindle", 1.0}, {7, "\\Utilities", 1.0}, {8, "\\Corvane", 2.0},
    {9, "\\Vernel", 2.0},  {11, "\\Zelvo", 9.0},
};

// A component number is the position in this list counted from 1, so reordering or inserting
// entries would move existing settings to other keys.
const char* const kComponents[] = {"\\Core",    "\\Displays", "\\Drivers", "\\Processing",
                                   "\\Utilities", "\\Calibration", "\\Import", "\\Export"};

// Returns null for a number that is not in the table; callers then leave out the folder and the
// version.
const ProductEntry* FindProduct(int product)
{
    for (const auto& entry : kProducts)
        if (entry.product == product) return &entry;
    return nullptr;
}

constexpr DWORD kWindowPlacementSize = sizeof(WINDOWPLACEMENT);
// The whole structure is stored as one block. When its size changes, an older, larger record no
// longer fits and fails to read, while a smaller one fills only the front.
constexpr DWORD kDisplaySettingsSize = sizeof(DisplayRegistrySettings);
constexpr DWORD kDefaultTextSize = 260;
// Reads of a text whose length keeps changing; each one that fails saw a new
// length, so this many means a writer rewrites it without pause.
constexpr int kTextReadAttempts = 64;

// The program's own version: "<ProductVersion>.<FileVersion>", empty without a product version.
// A file version that only repeats the product version is not joined on:
// our programs carry one version, and "8.0.0.0.8.0.0.0" named no build.
CString OwnVersionText()
{
    VersionResource resource;
    if (!resource.Load(CString())) return {};
    CString product;
    CString file;
    resource.QueryString("ProductVersion", product);
    resource.QueryString("FileVersion", file);
    if (product.IsEmpty()) return {};
    // Equal texts are given once; different ones are joined by a dot below.
    if (file == product) return product;
    CString text;
    // A missing file version is filled with a fixed text, so product version 8.0 alone gives
    // 8.0.0000.00.00.0.
    text.Format("%s.%s", product.GetString(), file.IsEmpty() ? "0000.00.00.0" : file.GetString());
    return text;
}

}  // namespace

CString GetProductFolderName(int product)
{
    const auto* entry = FindProduct(product);
    return entry ? CString(entry->folder) : CString();
}

CString GetComponentFolderName(int component)
{
    const int count = static_cast<int>(std::size(kComponents));
    // Component 1 is \Core and 8 is \Export; 0, 9 and negative numbers give an empty text instead
    // of reading outside the list.
    return component >= 1 && component <= count ? CString(kComponents[component - 1]) : CString();
}

CString GetProductVersionFolder(int product)
{
    CString folder;
    // One decimal is printed, so product 1 gives \7.0, and the widened 1.1 of product 4, slightly
    // above 1.1, still gives \1.1.
    if (const auto* entry = FindProduct(product)) folder.Format("\\%.1lf", entry->version);
    return folder;
}

// Each part brings its own leading backslash, so a part that is empty simply drops out. For
// application App, section Main, product 1 and component 2 the result is
// Software\VYK\Zelvo\7.0\Displays\App\Main.
CString BuildRegistryKeyPath(const char* application, const char* section, int product, int component)
{
    CString path = "Software\\VYK";
    path += GetProductFolderName(product);
    path += GetProductVersionFolder(product);
    path += GetComponentFolderName(component);
    if (application == nullptr) return path;
    CString part;
    part.Format("\\%s", application);
    // A length of 1 is the backslash alone, meaning an empty application. The section is then left
    // out too, since it has its place only below an application.
    if (part.GetLength() <= 1) return path;
    path += part;
    if (section == nullptr) return path;
    part.Format("\\%s", section);
    if (part.GetLength() > 1) path += part;
    return path;
}

CString GetProductRegistryPath(int product, int component)
{
    return "VYK" + GetProductFolderName(product) + GetProductVersionFolder(product) +
           GetComponentFolderName(component);
}

void CompleteRegistryFiles()
{
    // The files returned are those that could not be completed, so nothing is reported when the
    // list is empty.
    for (const std::string& file : Vyk::registry::CheckpointFiles())
        Vyk::AddProgramMessage("[E] The registry file \"" + file + "\" could not take in its log: another program "
                               "holds it; the file alone keeps older settings, the newest stay in \"" + file +
                               "-wal\" beside it");
}

CVYKRegistry::CVYKRegistry(int product, int component, HKEY root, BOOL use32BitView)
{
    Open(nullptr, nullptr, product, component, root, use32BitView);
}

CVYKRegistry::CVYKRegistry(const CString& application, int product, int component, HKEY root, BOOL use32BitView)
{
    // The application text is not null here even when it is empty, so Open adds \Settings in
    // either case; only the constructor without an application leaves it off.
    Open(application, nullptr, product, component, root, use32BitView);
}

CVYKRegistry::CVYKRegistry(const CString& application, const CString& section, int product, int component,
                           HKEY root, BOOL use32BitView)
{
    Open(application, section, product, component, root, use32BitView);
}

CVYKRegistry::~CVYKRegistry() { CloseKey(); }

// Clearing the handle makes a second call harmless and lets the other methods see that no key is
// open.
void CVYKRegistry::CloseKey()
{
    if (m_key) RegCloseKey(m_key);
    m_key = nullptr;
}

int CVYKRegistry::Open(const char* application, const char* section, int product, int component, HKEY root,
                       BOOL use32BitView)
{
    // Releases the key of an earlier Open, so the same object can be pointed at another place
    // without leaking the handle.
    CloseKey();
    m_application = application;
    m_section = section;
    m_product = product;
    m_component = component;
    m_path = BuildRegistryKeyPath(application, section, product, component);
    // \Settings goes only into the path that is opened; m_path, which GetPath returns, does not
    // contain it.
    const CString keyPath = application ? m_path + "\\Settings" : m_path;
    const REGSAM view = use32BitView ? KEY_WOW64_32KEY : 0;
    // Creates the missing keys along the path as well, so opening settings for the first time
    // already leaves a key behind.
    if (RegCreateKeyEx(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE | view, nullptr,
                       &m_key, nullptr) == ERROR_SUCCESS)
        return 1;
    // Read-only fallback, e.g. HKEY_LOCAL_MACHINE for a user who may not write there.
    if (RegOpenKeyEx(root, keyPath, 0, KEY_QUERY_VALUE | view, &m_key) == ERROR_SUCCESS) return 1;
    // A failed open must leave no handle, because the methods below test m_key before they use it.
    m_key = nullptr;
    return 0;
}

CString CVYKRegistry::GetSubKeyPath() const
{
    return m_section.IsEmpty() ? m_application : m_application + "\\" + m_section;
}

int CVYKRegistry::WriteValue(const char* name, DWORD type, const void* data, DWORD size)
{
    if (!m_key) return 0;
    return RegSetValueEx(m_key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// Also fails when the value is larger than the buffer; size then holds the number of bytes needed.
int CVYKRegistry::ReadValue(const char* name, DWORD& type, void* data, DWORD& size)
{
    if (!m_key) return 0;
    return RegQueryValueEx(m_key, name, nullptr, &type, static_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
}

// Without a data buffer the registry reports only the size in bytes, which for a text counts the
// terminating zero when one was stored.
int CVYKRegistry::GetValueSize(const char* name, DWORD& size)
{
    if (!m_key) return 0;
    return RegQueryValueEx(m_key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
}

int CVYKRegistry::DeleteValue(const CString& name)
{
    if (!m_key) return 0;
    return RegDeleteValue(m_key, name) == ERROR_SUCCESS;
}

int CVYKRegistry::Write(const CString& name, DWORD type, const void* data, DWORD size)
{
    return WriteValue(name, type, data, size);
}

// The stored type is not checked: a smaller value fills only its own bytes,
// a larger one fails.
int CVYKRegistry::Read(const CString& name, void* data, DWORD size)
{
    if (!m_key) return 0;
    // The size is this method's own copy, so the caller does not learn how much was filled. A
    // stored single byte read into a DWORD sets its first byte and leaves the other three as they
    // were, so callers should start from a known value.
    return RegQueryValueEx(m_key, name, nullptr, nullptr, static_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
}

int CVYKRegistry::WriteBool(const CString& name, bool value)
{
    // Goes through a BYTE so that the stored record is one byte of 0 or 1, whatever the width of
    // bool.
    const BYTE byte = value ? 1 : 0;
    return Write(name, REG_BINARY, &byte, 1);
}

int CVYKRegistry::WriteWord(const CString& name, WORD value) { return Write(name, REG_BINARY, &value, sizeof value); }

int CVYKRegistry::WriteDword(const CString& name, DWORD value) { return Write(name, REG_BINARY, &value, sizeof value); }

int CVYKRegistry::WriteBinary(const CString& name, const void* data, int length)
{
    // A negative length would turn into a huge unsigned size in the cast below. Zero is allowed
    // and stores an empty value.
    if (length < 0) return 0;
    return Write(name, REG_BINARY, data, static_cast<DWORD>(length));
}

int CVYKRegistry::WriteCString(const CString& name, const CString& value)
{
    // One more than the length, to store the terminating zero: abc takes 4 bytes.
    return Write(name, REG_SZ, value.GetString(), static_cast<DWORD>(value.GetLength() + 1));
}

int CVYKRegistry::WriteDouble(const CString& name, double value) { return Write(name, REG_BINARY, &value, sizeof value); }

int CVYKRegistry::WriteFloat(const CString& name, float value) { return Write(name, REG_BINARY, &value, sizeof value); }

int CVYKRegistry::WriteLong(const CString& name, LONG value) { return Write(name, REG_BINARY, &value, sizeof value); }

int CVYKRegistry::WriteUInt(const CString& name, UINT value) { return Write(name, REG_DWORD, &value, sizeof value); }

int CVYKRegistry::WriteInt(const CString& name, int value) { return Write(name, REG_DWORD, &value, sizeof value); }

int CVYKRegistry::WriteChar(const CString& name, char value) { return Write(name, REG_BINARY, &value, 1); }

int CVYKRegistry::WriteByte(const CString& name, BYTE value) { return Write(name, REG_BINARY, &value, 1); }

// The window records go to the registry even without a key, which then fails.
int CVYKRegistry::WriteWindowPlacement(WINDOWPLACEMENT placement)
{
    // The record carries its own size whatever the caller put there. The structure is passed by
    // value, so the caller's copy stays as it was.
    placement.length = kWindowPlacementSize;
    return RegSetValueEx(m_key, "Window", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&placement),
                         kWindowPlacementSize) == ERROR_SUCCESS;
}

int CVYKRegistry::WriteDisplaySettings(DisplayRegistrySettings settings)
{
    settings.placement.length = kWindowPlacementSize;
    return RegSetValueEx(m_key, "Display Registry Settings", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&settings),
                         kDisplaySettingsSize) == ERROR_SUCCESS;
}

int CVYKRegistry::ReadBool(const CString& name, bool& value)
{
    // Starts from the caller's value, and the caller's variable is assigned only after a
    // successful read, so a default set beforehand survives a missing value.
    BYTE byte = value ? 1 : 0;
    if (!Read(name, &byte, 1)) return 0;
    value = byte != 0;
    return 1;
}

int CVYKRegistry::ReadWord(const CString& name, WORD& value) { return Read(name, &value, sizeof value); }

// Since the type is not compared, this also reads a REG_DWORD written by WriteInt or WriteUInt.
int CVYKRegistry::ReadDword(const CString& name, DWORD& value) { return Read(name, &value, sizeof value); }

int CVYKRegistry::ReadBinary(const CString& name, void* data, int length)
{
    if (length < 0) return 0;
    return Read(name, data, static_cast<DWORD>(length));
}

int CVYKRegistry::GetBinarySize(const CString& name, DWORD& size) { return GetValueSize(name, size); }

// Asks for type and size without fetching data, so a caller can pick the matching reader or buffer
// first.
int CVYKRegistry::GetValueType(const CString& name, DWORD& type, DWORD& size)
{
    if (!m_key) return 0;
    return RegQueryValueEx(m_key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

// Asks for the size, then reads, and assigns value only on success; on failure the caller's text
// stays.
int CVYKRegistry::ReadCString(const CString& name, CString& value)
{
    if (!m_key) return 0;
    DWORD size = kDefaultTextSize;
    // A failed query may have touched size, so it is set again. For a missing value the read below
    // then fails and the method returns 0.
    if (!GetValueSize(name, size)) size = kDefaultTextSize;
    // Another process may make the text longer between asking its size and
    // reading it: read again at the size the refused read tells.
    for (int attempt = 0; attempt < kTextReadAttempts; ++attempt) {
        // One spare zero: a stored text need not end with its own.
        std::vector<char> buffer(size + 1, '\0');
        // The spare byte is not offered to the registry, so at least one zero follows whatever is
        // read.
        DWORD got = size;
        const LSTATUS rc = RegQueryValueEx(m_key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &got);
        if (rc == ERROR_SUCCESS) {
            // Copies up to the first zero, so a text with zeros inside is cut there.
            value = buffer.data();
            return 1;
        }
        // Other errors, such as a missing value, would not go away by reading again.
        if (rc != ERROR_MORE_DATA) return 0;
        // After ERROR_MORE_DATA, got holds the size now needed. With 10 bytes asked for and 25
        // stored by then, the next round allocates 26 and offers 25.
        size = got;
    }
    return 0;
}

int CVYKRegistry::ReadDouble(const CString& name, double& value) { return Read(name, &value, sizeof value); }

int CVYKRegistry::ReadFloat(const CString& name, float& value) { return Read(name, &value, sizeof value); }

int CVYKRegistry::ReadLong(const CString& name, LONG& value) { return Read(name, &value, sizeof value); }

int CVYKRegistry::ReadUInt(const CString& name, UINT& value) { return Read(name, &value, sizeof value); }

int CVYKRegistry::ReadInt(const CString& name, int& value) { return Read(name, &value, sizeof value); }

int CVYKRegistry::ReadChar(const CString& name, char& value) { return Read(name, &value, 1); }

int CVYKRegistry::ReadByte(const CString& name, BYTE& value) { return Read(name, &value, 1); }

int CVYKRegistry::ReadWindowPlacement(WINDOWPLACEMENT& placement)
{
    // Set before the read, so the length is filled in even when no record exists; a successful
    // read then replaces it with the stored one.
    placement.length = kWindowPlacementSize;
    return Read("Window", &placement, kWindowPlacementSize);
}

int CVYKRegistry::ReadDisplaySettings(DisplayRegistrySettings& settings)
{
    settings.placement.length = kWindowPlacementSize;
    return Read("Display Registry Settings", &settings, kDisplaySettingsSize);
}

CString CVYKRegistry::GetPath() { return m_path; }

int CVYKRegistry::DeleteSection(const CString& name)
{
    // An empty name would empty the whole user tree.
    return name.IsEmpty() ? ERROR_BADKEY : RegDeleteTree(HKEY_CURRENT_USER, name);
}

int CVYKRegistry::GetProductVersion(const CString& productName, const CString& versionName, CString* result,
                                    int showMessage)
{
    // The provider's own key is given up here. Until the next Open, typed reads and writes go to
    // the key opened below, which has query rights only, or fail when it does not exist.
    CloseKey();
    CString path;
    path.Format("Software\\VYK\\%s\\%s", productName.GetString(), versionName.GetString());
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &m_key) != ERROR_SUCCESS) m_key = nullptr;
    CString text;
    if (m_key) ReadCStringDefault("Release Version", text, "");
    // Reached with an empty text when the key or the value is missing, and also when the stored
    // text is empty.
    if (text.IsEmpty()) {
        try {
            text = OwnVersionText();
        } catch (...) {
            // A broken version resource leaves the text empty.
        }
    }
    if (showMessage) {
        // No message box service here: the logger shows it when its boxes are on.
        CString message;
        message.Format("Product: %s\nVersion: %s\nProduct Release Version: %s", productName.GetString(),
                       versionName.GetString(), text.IsEmpty() ? "[NOT FOUND]" : text.GetString());
        // A version that was not found is logged as a warning, a found one as information. The
        // text is converted to UTF-8 for the logger.
        VLog::Write(VLog::AllowMessageBox, text.IsEmpty() ? VLog::Warning : VLog::Info, AnsiToUtf8(message));
    }
    // The text is handed over even when it is empty, so a caller's old content does not pass for a
    // version.
    if (result) *result = text;
    return text.IsEmpty() ? 0 : 1;
}

CString CVYKRegistry::GetBarStateKeyPath(const CString& name) const
{
    // The application text is not part of this path. Section Main with an empty name, product 1
    // and component 1 gives Software\VYK\Zelvo\7.0\Core\Main\BarState.
    CString profile = m_section;
    if (!profile.IsEmpty()) profile += "\\";
    profile += name.IsEmpty() ? CString("BarState") : name;
    return "Software\\" + GetProductRegistryPath(m_product, m_component) + "\\" + profile;
}

int CVYKRegistry::WriteBarState(const BarLayout& layout, const CString& name)
{
    const std::vector<std::uint8_t> bytes = SerializeBarLayout(layout);
    HKEY key = nullptr;
    // Uses a key of its own, so a layout can be stored even when the provider has no key open.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, GetBarStateKeyPath(name), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr) == ERROR_SUCCESS) {
        RegSetValueEx(key, "BarState", 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }
    return 1;
}

int CVYKRegistry::ReadBarState(IBarLayoutTarget& target, const CString& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, GetBarStateKeyPath(name), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = REG_NONE, size = 0;
    std::vector<std::uint8_t> bytes;
    // The first query gets size and type; a value of another type is not taken for a layout.
    bool read = RegQueryValueEx(key, "BarState", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
                type == REG_BINARY;
    if (read) {
        bytes.resize(size);
        read = RegQueryValueEx(key, "BarState", nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
        // The value may have become shorter between the two queries, so the buffer is cut to what
        // was really read. If it grew, the second query fails and the bytes are not used.
        bytes.resize(size);
    }
    // Closed before the checks below, so their early returns cannot leak the handle.
    RegCloseKey(key);
    if (!read) return 0;
    const std::optional<BarLayout> layout = DeserializeBarLayout(bytes.data(), bytes.size());
    // The layout must both decode and fit the target before Apply is called, so a damaged or
    // foreign record leaves the bars as they are.
    if (!layout || !IsDockStateValid(target, *layout)) return 0;
    return target.Apply(*layout) ? 1 : 0;
}
