/*
 * Deletes, copies and looks up registry keys, mostly through the Win32 registry functions.
 * Functions that take an application, product and component let BuildRegistryKeyPath form the path
 * and then work on it below HKEY_CURRENT_USER. Copying is one recursive routine, which
 * CopyRegistrySettings and UpgradeSettings supply with opened source and target keys. The shared
 * folders are read and written through CVYKRegistry instead, which is given the root to use. Keys
 * opened here directly sit in a KeyHolder, so an early return closes them too.
 */
#include "settings/registry_tree.h"

#include "settings/settings_provider.h"
#include "settings/vyk_registry.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// Closes the key on every way out.
class KeyHolder {
public:
    KeyHolder() = default;
    ~KeyHolder()
    {
        if (m_key) RegCloseKey(m_key);
    }
    // A copy would close the same handle a second time.
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    // The opening call overwrites the handle without closing an earlier one, so fill each holder
    // only once.
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

constexpr DWORD kKeyNameBuffer = 256;
constexpr DWORD kCopyNameBuffer = 261;
constexpr DWORD kCopyDataStart = 1024;
// One try with the starting buffer, then up to two with the size the registry reported.
constexpr int kMoreDataAttempts = 3;
constexpr DWORD kTextBuffer = 260;
constexpr DWORD kInstallDirBuffer = 256;

// A version text read as up to four integers with any one-character separators.
struct InstallVersion {
    // "10.2.5" gives {10, 2, 5, 0}: reading stops at the end of the text and the remaining parts
    // keep their zero.
    explicit InstallVersion(const std::string& text) : text(text)
    {
        std::sscanf(text.c_str(), "%d%*c%d%*c%d%*c%d", &parts[0], &parts[1], &parts[2], &parts[3]);
    }
    // Compares the numbers from left to right, so 10.10 ranks above 10.9, which a text comparison
    // would reverse.
    bool operator<(const InstallVersion& other) const { return parts < other.parts; }

    std::string text;
    std::array<int, 4> parts{};
};

const char* const kSharedDataValue = "VYK_VERNEL2_DATA";
const char* const kSharedProgramValue = "VYK_VERNEL2_PATH";
constexpr int kSharedProduct = 9;
constexpr int kInstallProduct = 10;

// Reads a text value of the shared installation key: user, machine, machine 32-bit view.
bool ReadSharedFolder(const char* valueName, CString& folder)
{
    // The first place that yields the value wins, so a user's own entry hides the machine-wide
    // one.
    const struct {
        HKEY root;
        BOOL use32BitView;
    } places[] = {{HKEY_CURRENT_USER, FALSE}, {HKEY_LOCAL_MACHINE, FALSE}, {HKEY_LOCAL_MACHINE, TRUE}};
    for (const auto& place : places) {
        CVYKRegistry registry(kSharedProduct, 0, place.root, place.use32BitView);
        if (registry.ReadCString(valueName, folder)) return true;
    }
    return false;
}

bool RegistryNameEquals(const char* a, const CString& b) { return b.CompareNoCase(a) == 0; }

}  // namespace

LONG DeleteRegistryTree(HKEY root, const char* subKey)
{
    // An empty name would empty the root itself.
    if (subKey == nullptr || *subKey == '\0') return ERROR_BADKEY;
    return RegDeleteTree(root, subKey);
}

void DeleteApplicationKey(const char* application, int product, int component)
{
    // The result is dropped, so a key that was not there counts the same as a deleted one.
    DeleteRegistryTree(HKEY_CURRENT_USER, BuildRegistryKeyPath(application, nullptr, product, component));
}

void CVYKRegistry::DeleteKeyTree(const char* application, const CString& section, int product, int component)
{
    DeleteRegistryTree(HKEY_CURRENT_USER, BuildRegistryKeyPath(application, section, product, component));
}

bool DeleteApplicationValue(const char* application, const CString& section, const CString& valueName, int product,
                            int component)
{
    KeyHolder key;
    const CString path = BuildRegistryKeyPath(application, section, product, component);
    // Opens without creating, so a missing key gives false, as does a missing value.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, DELETE | KEY_SET_VALUE, key.out()) != ERROR_SUCCESS) return false;
    return RegDeleteValue(key.get(), valueName) == ERROR_SUCCESS;
}

bool RegistryKeyExists(const char* application, int product, int component)
{
    KeyHolder key;
    const CString path = BuildRegistryKeyPath(application, nullptr, product, component);
    // A key that exists but may not be opened for reading values also counts as absent.
    return RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, key.out()) == ERROR_SUCCESS;
}

LONG CVYKRegistry::CopyRegistryTree(HKEY source, HKEY targetParent, const CString& name)
{
    // Merges into an existing target: values of the same name are overwritten and others stay. An
    // empty name makes the create call return targetParent itself, so the contents land directly
    // in it. The first error ends the copy, and what was written until then remains.
    KeyHolder target;
    if (const LONG rc = RegCreateKeyEx(targetParent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                       nullptr, target.out(), nullptr);
        rc != ERROR_SUCCESS)
        return rc;

    for (DWORD index = 0;; ++index) {
        char valueName[kCopyNameBuffer];
        std::vector<BYTE> data(kCopyDataStart);
        DWORD type = 0;
        DWORD size = 0;
        // Preset so that the loop runs at least once; any other result ends the retries.
        LONG rc = ERROR_MORE_DATA;
        for (int attempt = 0; attempt < kMoreDataAttempts && rc == ERROR_MORE_DATA; ++attempt) {
            if (attempt > 0) data.resize(size);
            // The call replaces both lengths with the actual ones, so they must be set again
            // before each try.
            DWORD nameLength = kCopyNameBuffer;
            size = static_cast<DWORD>(data.size());
            rc = RegEnumValue(source, index, valueName, &nameLength, nullptr, &type, data.data(), &size);
        }
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return rc;
        if (const LONG w = RegSetValueEx(target.get(), valueName, 0, type, data.data(), size); w != ERROR_SUCCESS)
            return w;
    }

    // Copying a key into a sub-key of itself must not copy that new sub-key again.
    const bool intoItself = Vyk::registry::SameKey(source, targetParent);
    for (DWORD index = 0;; ++index) {
        char keyName[kCopyNameBuffer];
        DWORD length = kCopyNameBuffer;
        const LONG rc = RegEnumKeyEx(source, index, keyName, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) return rc;
        if (intoItself && RegistryNameEquals(keyName, name)) continue;
        KeyHolder child;
        if (const LONG o = RegOpenKeyEx(source, keyName, 0, KEY_ALL_ACCESS, child.out()); o != ERROR_SUCCESS) return o;
        // The new target becomes the parent one level down, so the nesting of the source is
        // reproduced.
        if (const LONG c = CopyRegistryTree(child.get(), target.get(), keyName); c != ERROR_SUCCESS) return c;
    }
}

bool CopyRegistrySettings(ISettingsProvider& source, ISettingsProvider& target, const CString& name)
{
    const CString sourcePath = source.GetPath();
    const CString targetPath = target.GetPath();
    // With equal paths an empty name means copying a key onto itself, which is already done; a
    // named sub-key is refused.
    if (sourcePath == targetPath) return name.IsEmpty();
    KeyHolder from;
    KeyHolder to;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, sourcePath, 0, KEY_READ, from.out()) != ERROR_SUCCESS) return false;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, targetPath, 0, KEY_ALL_ACCESS, to.out()) != ERROR_SUCCESS) return false;
    return CVYKRegistry::CopyRegistryTree(from.get(), to.get(), name) == ERROR_SUCCESS;
}

void CVYKRegistry::UpgradeSettings(int product)
{
    if (product != 2) return;
    // Copies only when the key of product 2 is still absent, so existing settings are not
    // overwritten and later calls do nothing.
    if (RegistryKeyExists(nullptr, 2, 0) || !RegistryKeyExists(nullptr, 1, 0)) return;
    KeyHolder oldKey;
    KeyHolder productKey;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, BuildRegistryKeyPath(nullptr, nullptr, 1, 0), 0, KEY_READ, oldKey.out()) !=
        ERROR_SUCCESS)
        return;
    const CString productPath = "Software\\VYK" + GetProductFolderName(2);
    if (RegOpenKeyEx(HKEY_CURRENT_USER, productPath, 0, KEY_CREATE_SUB_KEY, productKey.out()) != ERROR_SUCCESS) return;
    // Mid(1) drops the first character of the version folder, as the copy needs a plain sub-key
    // name below the product key.
    CopyRegistryTree(oldKey.get(), productKey.get(), GetProductVersionFolder(2).Mid(1));
}

bool GetDataFolderMachine(CString& folder)
{
    // Asks only the machine tree, without the user entry or the 32-bit view that GetDataFolder
    // also tries.
    CVYKRegistry registry(kSharedProduct, 0, HKEY_LOCAL_MACHINE, FALSE);
    return registry.ReadCString(kSharedDataValue, folder) != 0;
}

bool GetDataFolder(CString& folder) { return ReadSharedFolder(kSharedDataValue, folder); }

bool GetProgramFolder(CString& folder) { return ReadSharedFolder(kSharedProgramValue, folder); }

bool SetDataFolder(const CString& folder)
{
    bool written = false;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        try {
            CVYKRegistry registry(kSharedProduct, 0, root, FALSE);
            // The write stands left of the "||" so that it runs even after the other root
            // succeeded; one successful write is enough for true.
            written = registry.WriteCString(kSharedDataValue, folder) != 0 || written;
        } catch (...) {
            // A failed write of one tree still lets the other be written.
        }
    }
    return written;
}

std::string GetInstallDir(int product, const std::string& lowest, const std::string& limit)
{
    if (product != kInstallProduct)
        throw std::runtime_error("This function is not yet implemented for the passed product");
    CString productKeyPath;
    productKeyPath.Format("SOFTWARE\\VYK\\%s", "Marshgate");
    KeyHolder productKey;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, productKeyPath, 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE,
                     productKey.out()) != ERROR_SUCCESS)
        return {};

    // The search starts from the lower bound itself. If no installed version qualifies, best keeps
    // that text and its key is tried below.
    InstallVersion best(lowest);
    const InstallVersion upper(limit);
    for (DWORD index = 0;; ++index) {
        char name[kKeyNameBuffer];
        DWORD length = kKeyNameBuffer;
        if (RegEnumKeyEx(productKey.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const InstallVersion candidate(name);
        const bool notLower = best.text.empty() || RegistryNameEquals(name, best.text.c_str()) || !(candidate < best);
        // With lowest "10.1" and limit "11", the keys 10.0, 10.2 and 11.0 leave 10.2: the first is
        // too low and the last equals the excluded limit. An empty limit parses as all zeros and
        // would reject every ordinary version, hence the separate test.
        if (notLower && (limit.empty() || candidate < upper)) best = candidate;
    }
    if (best.text.empty()) return {};

    KeyHolder versionKey;
    if (RegOpenKeyEx(productKey.get(), best.text.c_str(), 0, KEY_QUERY_VALUE, versionKey.out()) != ERROR_SUCCESS)
        return {};
    // The zero-filled extra byte is not offered to the query, so the text ends properly even if it
    // was stored without a terminator. A value longer than 256 bytes fails the query and gives an
    // empty result.
    std::array<char, kInstallDirBuffer + 1> folder{};
    DWORD size = kInstallDirBuffer;
    if (RegQueryValueEx(versionKey.get(), "InstallDir", nullptr, nullptr, reinterpret_cast<BYTE*>(folder.data()),
                        &size) != ERROR_SUCCESS)
        return {};
    return folder.data();
}

bool ReadRegistryString(HKEY root, const CString& subKey, const CString& valueName, CString& value)
{
    // One byte more than the size passed on, which keeps a terminating zero behind a value that
    // fills the buffer. On failure the caller's value is left untouched.
    std::array<char, kTextBuffer + 1> text{};
    if (!ReadRegistryValue(root, subKey, valueName, text.data(), kTextBuffer)) return false;
    value = text.data();
    return true;
}

bool ReadRegistryValue(HKEY root, const CString& subKey, const CString& valueName, void* data, DWORD size)
{
    KeyHolder key;
    if (RegOpenKeyEx(root, subKey, 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS) return false;
    // The size is a local copy and the type is not requested, so the caller learns neither and
    // must know what is stored. Data larger than the buffer gives false.
    return RegQueryValueEx(key.get(), valueName, nullptr, nullptr, static_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
}
