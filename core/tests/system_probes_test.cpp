/*
 * Checks the probes for power, disk space, process resources, user name and services.
 * GetPowerStatus takes its root folder as an argument, so a fixture can write small supply files
 * in a temporary folder and test chosen mixes of mains and battery. The other system probes run
 * against the real machine, where the tests compare with what the system reports or use names that
 * should not exist.
 */
#include "core/system_probes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace stdfs = std::filesystem;

namespace {

// A hand-made /sys/class/power_supply.
class PowerSupplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = stdfs::temp_directory_path() / ("vyk_power_" + std::to_string(getpid()));
        // Leftovers of an earlier run with the same process id would otherwise show up as extra
        // supplies.
        stdfs::remove_all(root);
        stdfs::create_directories(root);
    }
    void TearDown() override { stdfs::remove_all(root); }

    // Writes one file per attribute, with a line break after the value as in sysfs, so the reader
    // has to cope with it.
    void Supply(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> files)
    {
        stdfs::create_directories(root / name);
        for (const auto& [file, value] : files)
            std::ofstream(root / name / file) << value << "\n";
    }

    stdfs::path root;
};

TEST_F(PowerSupplyTest, MainsAndBatteryStates)
{
    // The capacities fall into bands: 80 is high, 50 sets no flag, 20 is low, and 3 is both low
    // and critical. Charging adds its own flag.
    const struct {
        const char* online;
        const char* capacity;
        const char* status;
        BYTE ac;
        BYTE flag;
    } cases[] = {
        {"1", "80", "Charging", AC_LINE_ONLINE, BATTERY_FLAG_HIGH | BATTERY_FLAG_CHARGING},
        {"0", "50", "Discharging", AC_LINE_OFFLINE, 0},
        {"0", "20", "Discharging", AC_LINE_OFFLINE, BATTERY_FLAG_LOW},
        {"0", "3", "Discharging", AC_LINE_OFFLINE, BATTERY_FLAG_LOW | BATTERY_FLAG_CRITICAL},
    };
    for (const auto& c : cases) {
        // Removing the root clears the row before; Supply creates it again with its subfolders.
        stdfs::remove_all(root);
        Supply("AC", {{"type", "Mains"}, {"online", c.online}});
        Supply("BAT0", {{"type", "Battery"}, {"capacity", c.capacity}, {"status", c.status}});
        BYTE ac = 0, flag = 0;
        EXPECT_TRUE(GetPowerStatus(ac, flag, root.c_str()));
        EXPECT_EQ(ac, c.ac) << c.capacity;
        EXPECT_EQ(flag, c.flag) << c.capacity;
    }
}

TEST_F(PowerSupplyTest, DesktopWithoutBatteryAndUnknownMains)
{
    Supply("AC", {{"type", "Mains"}, {"online", "1"}});
    BYTE ac = 0, flag = 0;
    EXPECT_TRUE(GetPowerStatus(ac, flag, root.c_str()));
    EXPECT_EQ(ac, AC_LINE_ONLINE);
    EXPECT_EQ(flag, BATTERY_FLAG_NO_BATTERY);

    stdfs::remove_all(root / "AC");
    Supply("BAT0", {{"type", "Battery"}, {"capacity", "90"}, {"status", "Full"}});
    // With the mains entry gone the call returns false, yet both outputs are written, so a caller
    // can still use the battery flag.
    EXPECT_FALSE(GetPowerStatus(ac, flag, root.c_str())); // AC state unknown
    EXPECT_EQ(ac, AC_LINE_UNKNOWN);
    EXPECT_EQ(flag, BATTERY_FLAG_HIGH); // still copied

    // A missing folder gives "unknown" for both values, which is not the same as having no
    // battery.
    EXPECT_FALSE(GetPowerStatus(ac, flag, (root / "missing").c_str()));
    EXPECT_EQ(ac, AC_LINE_UNKNOWN);
    EXPECT_EQ(flag, BATTERY_FLAG_UNKNOWN);
}

TEST(SystemProbes, FreeDiskSpace)
{
    EXPECT_GT(GetFreeDiskSpace(""), 0.0);
    EXPECT_GT(GetFreeDiskSpace(CString(stdfs::temp_directory_path().c_str())), 0.0);
    // A path that does not exist reads as zero bytes free.
    EXPECT_EQ(GetFreeDiskSpace("/no/such/folder/at/all"), 0.0);
}

TEST(SystemProbes, HandleCountFollowsOpenDescriptors)
{
    DWORD gdi = 9, before = 0, after = 0;
    // The call returns false, but the handle count is filled in all the same, and the comparison
    // below relies on that.
    EXPECT_FALSE(GetProcessResourceCounts(gdi, before)); // no GDI objects on Linux
    EXPECT_EQ(gdi, 0u);
    const int extra = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The second count is taken while the extra descriptor is open. Descriptors the probe opens
    // itself must weigh equally in both counts for the difference to be one.
    GetProcessResourceCounts(gdi, after);
    close(extra);
    EXPECT_EQ(after, before + 1);
}

TEST(SystemProbes, UserNameAndUnknownService)
{
    // The expected name comes from the password database entry of the real user id.
    EXPECT_EQ(GetUserLogonName(), CString(getpwuid(getuid())->pw_name));
    bool running = true;
    EXPECT_FALSE(QueryServiceRunning("vyk-no-such-service-unit", running));
    EXPECT_TRUE(running); // untouched
    EXPECT_FALSE(QueryServiceRunning("", running));
}

TEST(SystemProbes, IsInStringArrayIsExact)
{
    CStringArray array;
    array.Add("Alpha");
    array.Add("beta");
    EXPECT_TRUE(IsInStringArray("beta", array));
    EXPECT_FALSE(IsInStringArray("Beta", array));
    EXPECT_FALSE(IsInStringArray("alpha", array));
    EXPECT_FALSE(IsInStringArray("", CStringArray()));
}

} // namespace
