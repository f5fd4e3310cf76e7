/*
 * Checks reading and deleting the older registry layout against a registry file that each test
 * gets in a temporary folder. The fixture points VYK_REGISTRY_FILE at that file before the test
 * body runs, so the helpers that write keys and the code under test meet in the same store. Tests
 * first lay out keys, values and binary running-list records, then call the import or delete
 * functions and look at the resulting display set or at what remains in the registry.
 */
#include "display_manager/older_registry_layout.h"
#include "platform/registry/registry.h"
#include "settings/vyk_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A registry file of the test's own.
class OlderRegistryLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep test processes running at the same time out of
        // each other's folders.
        m_dir = std::filesystem::temp_directory_path() /
                ("vyk-dm-registry-" + std::to_string(::getpid()) + "-" + info->name());
        // Process ids get reused, so a folder left by a killed run could otherwise bring its old
        // keys into this test.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        ::setenv("VYK_REGISTRY_FILE", (m_dir / "registry.sqlite3").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("VYK_REGISTRY_FILE");
        // The overload taking an error code does not throw, so a folder that cannot be removed
        // does not fail the test.
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }

    // The application text may hold backslashes to reach deeper keys. In these tests display keys
    // use component 2, while the running list and startup options use component 1.
    static CString Path(const char* application, const char* section, int component)
    {
        return BuildRegistryKeyPath(application, section, 2, component);
    }
    static void CreateKey(const CString& path)
    {
        HKEY key = nullptr;
        // A failed ASSERT returns from this helper only, which skips closing a key that was never
        // opened; the calling test still goes on.
        ASSERT_EQ(
            RegCreateKeyEx(HKEY_CURRENT_USER, path.GetString(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void SetValue(const CString& path, const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyEx(HKEY_CURRENT_USER, path.GetString(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        // EXPECT rather than ASSERT, so the key is closed even when the write fails.
        EXPECT_EQ(RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void SetDword(const CString& path, const char* name, DWORD value)
    {
        SetValue(path, name, REG_DWORD, &value, sizeof(value));
    }
    static bool KeyExists(const CString& path)
    {
        HKEY key = nullptr;
        // Opening, unlike creating, leaves the registry as it was, so a check cannot bring the key
        // into being.
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path.GetString(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    static bool ValueExists(const CString& path, const char* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path.GetString(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return false;
        DWORD size = 0;
        // With no data buffer only the size is asked for, so a value of whatever type or length
        // counts as found.
        const bool found = RegQueryValueEx(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
        RegCloseKey(key);
        return found;
    }
    // A running-list record: program at byte 4, title at byte 316.
    static std::vector<BYTE> Record(const char* program, const char* title)
    {
        // The zero fill supplies the NUL after each text. The copies below check no bounds: the
        // title has 28 bytes to the record's end, so 27 characters still leave room for a NUL.
        std::vector<BYTE> record(dm::kRunningRecordSize, 0);
        std::memcpy(record.data() + dm::kRunningRecordProgram, program, std::strlen(program));
        std::memcpy(record.data() + dm::kRunningRecordTitle, title, std::strlen(title));
        return record;
    }
    static void SetRecord(int n, const std::vector<BYTE>& record)
    {
        SetValue(Path("Controller", "Displays", 1), dm::MakeRunningDisplayValueName(n).GetString(), REG_BINARY,
                 record.data(), static_cast<DWORD>(record.size()));
    }

    std::filesystem::path m_dir;
};

TEST_F(OlderRegistryLayout, DeletingADisplaysKeyTakesItsTreeAndLeavesItsNeighbours)
{
    // Creating the deepest key also creates its parents, which gives the deletion a nested tree to
    // remove.
    CreateKey(Path("Navigation Display\\Bridge\\Settings\\Deep", nullptr, 2));
    SetDword(Path("Navigation Display\\Bridge", nullptr, 2), "Zoom", 3);
    CreateKey(Path("Navigation Display\\Stern", nullptr, 2));
    CreateKey(Path("Echosounder Display\\Bridge", nullptr, 2));

    // Kind 12 selects the Navigation Display branch. The neighbours differ in one part each: Stern
    // in title, the Echosounder key in kind.
    EXPECT_TRUE(DeleteOlderDisplayRegistryKey("Bridge", 12));
    EXPECT_FALSE(KeyExists(Path("Navigation Display\\Bridge", nullptr, 2)));
    EXPECT_TRUE(KeyExists(Path("Navigation Display\\Stern", nullptr, 2)));
    EXPECT_TRUE(KeyExists(Path("Echosounder Display\\Bridge", nullptr, 2)));
    // The key is already gone, so a repeated deletion reports false, as does a title that never
    // existed.
    EXPECT_FALSE(DeleteOlderDisplayRegistryKey("Bridge", 12));
    EXPECT_FALSE(DeleteOlderDisplayRegistryKey("Nowhere", 7));
}

TEST_F(OlderRegistryLayout, ImportMakesOneInactiveDisplayPerKeyAndActivatesTheRunningOnes)
{
    CreateKey(Path("Navigation Display\\Bridge", nullptr, 2));
    CreateKey(Path("Navigation Display\\Stern", nullptr, 2));
    // Only Bridge gets a record. The record spells the program without the space that the key name
    // has, yet both must lead to the same display of kind 12.
    SetRecord(1, Record("NavigationDisplay", "Bridge"));

    dm::CSetRegImport import;
    dm::CSet set;
    ASSERT_TRUE(import.ImportDisplays(set));
    ASSERT_EQ(set.GetDisplays().size(), 2u);
    const dm::CDisplay* bridge = set.FindDisplay("Bridge", 12);
    const dm::CDisplay* stern = set.FindDisplay("Stern", 12);
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(stern, nullptr);
    EXPECT_TRUE(bridge->active);
    EXPECT_FALSE(stern->active);
    // Being in the running list shows only in the active flag; the other fields checked here are
    // the same for both displays.
    for (const dm::CDisplay* display : {bridge, stern}) {
        EXPECT_EQ(display->kind, 12);
        EXPECT_TRUE(display->available);
        EXPECT_EQ(display->state, 1);
        EXPECT_EQ(display->rect.left, 0);
        EXPECT_EQ(display->rect.right, 0);
        EXPECT_EQ(display->rect.bottom, 0);
    }

    dm::CSet empty;
    // A registry without the older layout.
    ::setenv("VYK_REGISTRY_FILE", (m_dir / "empty.sqlite3").c_str(), 1);
    // The same import object is used again, so it must consult the registry on each call and not
    // keep the displays it found before.
    EXPECT_FALSE(import.ImportDisplays(empty));
    EXPECT_TRUE(empty.GetDisplays().empty());
}

TEST_F(OlderRegistryLayout, TheRunningListReadsItsRecordsInOrderUntilOneIsMissing)
{
    // The number is padded to two places: 1 gives a space and a digit, 10 takes up both places and
    // leaves no space.
    EXPECT_EQ(dm::MakeRunningDisplayValueName(1), "Display 1");
    EXPECT_EQ(dm::MakeRunningDisplayValueName(9), "Display 9");
    EXPECT_EQ(dm::MakeRunningDisplayValueName(10), "Display10");

    // Ten records carry the list across the change from padded to unpadded names. The .exe ending
    // must not prevent the match with kind 12.
    for (int n = 1; n <= 10; ++n) {
        CString title;
        title.Format("Screen %d", n);
        SetRecord(n, Record("NavigationDisplay.exe", title.GetString()));
    }
    // Neither an unknown program nor an empty title adds a display, so the count stays at ten.
    // Number 13 is never written and forms the gap.
    SetRecord(11, Record("NoSuchProgram", "Lost"));
    SetRecord(12, Record("EchosounderDisplay", ""));
    // After the gap nothing counts.
    SetRecord(14, Record("EchosounderDisplay", "Late"));

    dm::CSetRegImport import;
    dm::CSet set("Old", "", true);
    // The import must replace what the set held: the stale display disappears and the name becomes
    // empty.
    set.AddOrUpdateDisplay(dm::CDisplay(7, "Stale", true, true));
    ASSERT_TRUE(import.ImportRunningDisplays(set));
    EXPECT_EQ(set.GetDisplays().size(), 10u);
    EXPECT_EQ(set.GetName(), "");
    EXPECT_NE(set.FindDisplay("Screen 10", 12), nullptr);
    EXPECT_EQ(set.FindDisplay("Stale", 7), nullptr);
    EXPECT_EQ(set.FindDisplay("Late", 7), nullptr);
    for (const auto& entry : set.GetDisplays()) {
        EXPECT_TRUE(entry.second.active);
        EXPECT_TRUE(entry.second.available);
    }
}

TEST_F(OlderRegistryLayout, ARecordTextWithoutItsNulEndsAtTheRecord)
{
    // The eight extra bytes reveal a read past the given size: the title would then be longer than
    // the 28 bytes from offset 316 to the record's end at 344.
    std::vector<BYTE> record(dm::kRunningRecordSize + 8, 'x');
    // 18 bytes are the 17 letters and their NUL; without it the program name would run on into the
    // filler.
    std::memcpy(record.data() + dm::kRunningRecordProgram, "NavigationDisplay", 18);
    CString program, title;
    ASSERT_TRUE(dm::ParseRunningDisplayRecord(record.data(), dm::kRunningRecordSize, program, title));
    EXPECT_EQ(program, "NavigationDisplay");
    EXPECT_EQ(title.GetLength(), dm::kRunningRecordSize - dm::kRunningRecordTitle);
    EXPECT_EQ(title, CString(std::string(28, 'x').c_str()));
    // One byte less than a full record is already refused.
    EXPECT_FALSE(dm::ParseRunningDisplayRecord(record.data(), dm::kRunningRecordSize - 1, program, title));

    // Stored that way, it imports with the cut title.
    record.resize(dm::kRunningRecordSize);
    SetRecord(1, record);
    dm::CSetRegImport import;
    dm::CSet set;
    ASSERT_TRUE(import.ImportRunningDisplays(set));
    ASSERT_EQ(set.GetDisplays().size(), 1u);
    EXPECT_EQ(set.GetDisplays().begin()->second.title.GetLength(), 28);
    // A record too short ends the list.
    SetValue(Path("Controller", "Displays", 1), "Display 1", REG_BINARY, record.data(), 100);
    // The short value replaced record 1, so the list ends before its first display and the import
    // reports false.
    EXPECT_FALSE(import.ImportRunningDisplays(set));
}

TEST_F(OlderRegistryLayout, StartupOptionsReadTheirVariantsValuesAndAreDeletedWithTheRunningList)
{
    // The two variants use different keys and value names, and opposite settings, so mixing up the
    // variants or the two flags would show.
    SetDword(Path("Controller", nullptr, 1), "Retrieve Displays on Start", 1);
    SetDword(Path("Controller", nullptr, 1), "Save Displays on Exit", 0);
    SetDword(Path("Tallyvane", nullptr, 1), "Start Displays", 0);
    SetDword(Path("Tallyvane", nullptr, 1), "Save Displays", 1);
    SetRecord(1, Record("NavigationDisplay", "Bridge"));

    dm::CSetRegImport import;
    // Both flags start opposite to the expected result, so a reading that leaves them alone cannot
    // pass.
    bool start = false, save = true;
    EXPECT_TRUE(import.ReadStartupOptions(0, start, save));
    EXPECT_TRUE(start);
    EXPECT_FALSE(save);
    EXPECT_TRUE(import.ReadStartupOptions(1, start, save));
    EXPECT_FALSE(start);
    EXPECT_TRUE(save);
    start = save = true;
    // An unknown variant leaves the caller's flags untouched, whereas a known variant with missing
    // values sets them to false, as checked further down.
    EXPECT_FALSE(import.ReadStartupOptions(2, start, save));
    EXPECT_TRUE(start);
    EXPECT_TRUE(save);

    import.DeleteStartupOptions(0);
    EXPECT_FALSE(ValueExists(Path("Controller", nullptr, 1), "Retrieve Displays on Start"));
    EXPECT_FALSE(ValueExists(Path("Controller", nullptr, 1), "Save Displays on Exit"));
    // Deleting variant 0 takes the whole running-list key with its record, but must leave the
    // values of variant 1.
    EXPECT_FALSE(KeyExists(Path("Controller", "Displays", 1)));
    EXPECT_TRUE(ValueExists(Path("Tallyvane", nullptr, 1), "Start Displays"));
    // A missing value reads as off and fails the reading.
    EXPECT_FALSE(import.ReadStartupOptions(0, start, save));
    EXPECT_FALSE(start);
    EXPECT_FALSE(save);

    import.DeleteStartupOptions(1);
    EXPECT_FALSE(ValueExists(Path("Tallyvane", nullptr, 1), "Start Displays"));
    EXPECT_FALSE(ValueExists(Path("Tallyvane", nullptr, 1), "Save Displays"));
}

} // namespace
