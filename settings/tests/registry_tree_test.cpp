/*
 * Checks deleting, copying, upgrading and looking up registry trees by the keys and values they
 * leave behind. A test seeds keys, through raw API calls or a CVYKRegistry provider, runs an
 * operation and then inspects the registry separately. Later steps in a test often build on what
 * earlier ones left, so their order matters. The tree functions answer with Windows error codes,
 * several of the application-level ones with true or false.
 */
#include "settings/registry_tree.h"

#include "settings/tests/registry_test_fixture.h"
#include "settings/vyk_registry.h"

#include <stdexcept>
#include <vector>

namespace {

class RegistryTreeTest : public TempRegistryTest {
protected:
    // RegCreateKeyEx also makes missing parents and opens a key that already exists, so one call
    // seeds a whole branch. A failed ASSERT leaves this helper, not the calling test.
    static void SetDword(HKEY root, const char* path, const char* name, DWORD v)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // An empty result means either that there are no sub keys or that the key did not open. Names
    // keep the enumeration order, which the comparisons in the copy test rely on.
    static std::vector<std::string> SubKeys(HKEY root, const char* path)
    {
        std::vector<std::string> names;
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
        char name[256];
        DWORD length = sizeof name;
        // RegEnumKeyEx overwrites length with the length of the name it returned. Without the
        // reset, a name such as "B" would leave room for one character, the next call would fail
        // and the loop would end early.
        for (DWORD i = 0; RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
             ++i, length = sizeof name)
            names.emplace_back(name);
        RegCloseKey(key);
        return names;
    }
};

TEST_F(RegistryTreeTest, DeleteTree)
{
    // Gives A a nested branch, a sibling branch and a value of its own, so deleting it needs
    // recursion.
    SetDword(HKEY_CURRENT_USER, "Top\\A\\B\\C", "v", 1);
    SetDword(HKEY_CURRENT_USER, "Top\\A\\B2", "v", 1);
    SetDword(HKEY_CURRENT_USER, "Top\\A", "v", 1);
    // An empty or null path would name the root itself, so both are refused before anything is
    // removed.
    EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, ""), ERROR_BADKEY);
    EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, nullptr), ERROR_BADKEY);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Top\\A\\B\\C"));
    EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, "Top\\A"), ERROR_SUCCESS);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Top\\A"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Top"));
    EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, "Top\\A"), ERROR_FILE_NOT_FOUND);

    // A tree that may not be deleted stays whole.
    SetDword(HKEY_LOCAL_MACHINE, "M\\N", "v", 1);
    SetMachineReadOnly(true);
    EXPECT_EQ(DeleteRegistryTree(HKEY_LOCAL_MACHINE, "M"), ERROR_ACCESS_DENIED);
    // Looks at the child, not at M: a depth-first delete that noticed the refusal too late would
    // already have removed N.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "M\\N"));
}

TEST_F(RegistryTreeTest, ApplicationKeysAndValues)
{
    {
        CVYKRegistry app("Sets", "Night", 2, 2);
        ASSERT_TRUE(app.WriteInt("Count", 2));
    }
    const char* sectionPath = "Software\\VYK\\Zelvo\\8.0\\Displays\\Sets\\Night";
    EXPECT_TRUE(RegistryKeyExists("Sets", 2, 2));
    EXPECT_FALSE(RegistryKeyExists("Other", 2, 2));
    // Loose lies directly in the section key, whereas the provider put Count in the Settings key
    // below it. DeleteApplicationValue works on the section key itself.
    SetDword(HKEY_CURRENT_USER, sectionPath, "Loose", 1);
    EXPECT_TRUE(DeleteApplicationValue("Sets", "Night", "Loose", 2, 2));
    EXPECT_FALSE(DeleteApplicationValue("Sets", "Night", "Loose", 2, 2));
    CVYKRegistry::DeleteKeyTree("Sets", "Night", 2, 2);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, sectionPath));
    EXPECT_TRUE(RegistryKeyExists("Sets", 2, 2));
    DeleteApplicationKey("Sets", 2, 2);
    EXPECT_FALSE(RegistryKeyExists("Sets", 2, 2));
    // A null application names the component's own key, which outlives the application deleted
    // below it.
    EXPECT_TRUE(RegistryKeyExists(nullptr, 2, 2));
}

TEST_F(RegistryTreeTest, CopyIntoOwnSubKeyDoesNotRecurse)
{
    SetDword(HKEY_CURRENT_USER, "K", "v", 7);
    SetDword(HKEY_CURRENT_USER, "K\\Child", "w", 8);
    HKEY key = nullptr;
    // A second handle to the same key, so the overlap of source and target cannot be recognised by
    // comparing handles.
    HKEY samePlace = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_ALL_ACCESS, &samePlace), ERROR_SUCCESS);
    EXPECT_EQ(CVYKRegistry::CopyRegistryTree(key, samePlace, "copy"), ERROR_SUCCESS);
    RegCloseKey(key);
    RegCloseKey(samePlace);
    EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, "K"), (std::vector<std::string>{"Child", "copy"}));
    // The target is itself a child of the source. A copy that enumerated it as well would nest
    // copy inside copy without end; Child alone shows that it was left out.
    EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, "K\\copy"), std::vector<std::string>{"Child"});
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, "K\\copy", "v"), std::make_pair(REG_DWORD, DWORD{4}));
    EXPECT_EQ(TypeAndSize(HKEY_CURRENT_USER, "K\\copy\\Child", "w"), std::make_pair(REG_DWORD, DWORD{4}));
}

TEST_F(RegistryTreeTest, CopyKeepsLargeValuesWhole)
{
    std::vector<BYTE> big(5000);
    // Since 7 is odd, the pattern runs through 256 different bytes before it repeats, which
    // exposes a cut or slightly shifted copy.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7);
    HKEY source = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Src", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &source, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(source, "Big", 0, REG_BINARY, big.data(), static_cast<DWORD>(big.size())), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(source, "Small", 0, REG_SZ, reinterpret_cast<const BYTE*>("s"), 2), ERROR_SUCCESS);
    EXPECT_EQ(CVYKRegistry::CopyRegistryTree(source, HKEY_CURRENT_USER, "Dst"), ERROR_SUCCESS);
    RegCloseKey(source);
    std::vector<BYTE> back(6000);
    EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, "Dst", "Big", back.data(), static_cast<DWORD>(back.size())));
    // The buffer was larger than the value, and vector equality compares lengths too, so the 1000
    // spare bytes go first.
    back.resize(big.size());
    EXPECT_EQ(back, big);
    CString small;
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, "Dst", "Small", small));
    EXPECT_EQ(small, "s");
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, "Dst", "None", small));
}

TEST_F(RegistryTreeTest, CopySettingsBetweenProviders)
{
    CVYKRegistry source("Night", 2, 2);
    CVYKRegistry target("Day", 2, 2);
    ASSERT_TRUE(source.WriteInt("Count", 4));
    CVYKRegistry sameAsSource("Night", 2, 2);
    // Copying a key onto itself counts as done, while copying it into a sub key of itself is
    // refused.
    EXPECT_TRUE(CopyRegistrySettings(source, sameAsSource, ""));
    EXPECT_FALSE(CopyRegistrySettings(source, sameAsSource, "x"));
    EXPECT_TRUE(CopyRegistrySettings(source, target, "Saved"));
    int count = 0;
    // The sub key name given to the copy becomes the section under the target's application, so an
    // ordinary provider can read it.
    CVYKRegistry copied("Day", "Saved", 2, 2);
    EXPECT_EQ(copied.ReadInt("Count", count), 1);
    EXPECT_EQ(count, 4);
}

TEST_F(RegistryTreeTest, UpgradeCarriesVersion7Over)
{
    {
        CVYKRegistry old("Main", 1, 1);
        ASSERT_TRUE(old.WriteInt("Port", 2010));
    }
    CVYKRegistry::UpgradeSettings(3);
    // Product 1 is version 7.0 and product 2 is 8.0. Upgrading product 3 must not create the 8.0
    // key, because an existing one would stop the real upgrade below.
    EXPECT_FALSE(RegistryKeyExists(nullptr, 2, 0));
    CVYKRegistry::UpgradeSettings(2);
    {
        CVYKRegistry upgraded("Main", 2, 1);
        int port = 0;
        EXPECT_EQ(upgraded.ReadInt("Port", port), 1);
        EXPECT_EQ(port, 2010);
    }
    // An existing version 8.0 key is left alone.
    {
        CVYKRegistry old("Main", 1, 1);
        ASSERT_TRUE(old.WriteInt("Port", 3000));
    }
    CVYKRegistry::UpgradeSettings(2);
    CVYKRegistry upgraded("Main", 2, 1);
    int port = 0;
    EXPECT_EQ(upgraded.ReadInt("Port", port), 1);
    // Still the value of the first upgrade, not the 3000 written to the old key since.
    EXPECT_EQ(port, 2010);
}

TEST_F(RegistryTreeTest, InstallDirPicksTheHighestVersionBelowTheLimit)
{
    for (const char* version : {"2.1", "2.10", "3.0"}) {
        const std::string path = std::string("SOFTWARE\\VYK\\Marshgate\\") + version;
        SetText(HKEY_LOCAL_MACHINE, path.c_str(), "InstallDir", (std::string("/opt/marshgate/") + version).c_str());
    }
    // The lowest version is included and the limit is not, except when both are equal; an empty
    // bound is open. Parts compare as numbers: 2.10 is above 2.1 and also above 2.5, so a limit of
    // 2.5 leaves 2.1.
    struct Case {
        const char* lowest;
        const char* limit;
        const char* folder;
    } cases[] = {
        {"2.0", "3.0", "/opt/marshgate/2.10"},
        {"2.0", "", "/opt/marshgate/3.0"},
        {"", "2.5", "/opt/marshgate/2.1"},
        {"4.0", "", ""},
        {"2.10", "2.10", "/opt/marshgate/2.10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lowest) + " .. " + c.limit);
        EXPECT_EQ(GetInstallDir(10, c.lowest, c.limit), c.folder);
    }
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\VYK\\Marshgate\\4.0", "InstallDir", "/opt/marshgate/4.0");
    EXPECT_EQ(GetInstallDir(10, "4.0", ""), "/opt/marshgate/4.0");
    // The exact message is checked, so the exception is caught by hand; ADD_FAILURE runs only if
    // nothing was thrown.
    try {
        GetInstallDir(9, "", "");
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "This function is not yet implemented for the passed product");
    }
}

TEST_F(RegistryTreeTest, SharedFolders)
{
    CString folder = "unchanged";
    EXPECT_FALSE(GetDataFolder(folder));
    EXPECT_FALSE(GetProgramFolder(folder));
    EXPECT_EQ(folder, "unchanged");

    SetText(HKEY_LOCAL_MACHINE, "Software\\VYK\\Vernel\\2.0", "VYK_VERNEL2_DATA", "/srv/machine");
    SetText(HKEY_LOCAL_MACHINE, "Software\\VYK\\Vernel\\2.0", "VYK_VERNEL2_PATH", "/opt/vernel");
    EXPECT_TRUE(GetDataFolder(folder));
    EXPECT_EQ(folder, "/srv/machine");
    EXPECT_TRUE(GetProgramFolder(folder));
    EXPECT_EQ(folder, "/opt/vernel");

    // The user's value wins once it exists; the machine one stays.
    SetMachineReadOnly(true);
    // Succeeds although the machine key refuses writes: storing the user's value is enough.
    EXPECT_TRUE(SetDataFolder("/home/user/data"));
    EXPECT_TRUE(GetDataFolder(folder));
    EXPECT_EQ(folder, "/home/user/data");
    EXPECT_TRUE(GetDataFolderMachine(folder));
    EXPECT_EQ(folder, "/srv/machine");

    SetMachineReadOnly(false);
    EXPECT_TRUE(SetDataFolder("/srv/both"));
    // With the machine key writable again, the same call has updated the machine value as well.
    EXPECT_TRUE(GetDataFolderMachine(folder));
    EXPECT_EQ(folder, "/srv/both");
}

}  // namespace
