/*
 * Asks the system about disk space, the user, open descriptors, a service and the power supply,
 * and searches string arrays. The probes keep no state between calls: each reads /proc, /sys, a
 * system call or a child process afresh. Failure shows in the return value as 0, an empty text or
 * false, so callers have to check it before trusting the output parameters.
 */
#include "core/system_probes.h"

#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"

#include <dirent.h>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty text, the same as an empty first line. The line end
// is dropped, so callers can compare the result directly.
std::string ReadFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Windows battery flags from a capacity in percent and the charging state.
BYTE BatteryFlagOf(int capacity, bool charging)
{
    // From 33 to 66 percent no level bit is set. The test below 5 must come before the one below
    // 33, or critical would never be reached. 80 percent while charging gives 1 | 8 = 9, and 3
    // percent gives 2 | 4 = 6.
    BYTE flag = 0;
    if (capacity > 66)
        flag = BATTERY_FLAG_HIGH;
    else if (capacity < 5)
        flag = BATTERY_FLAG_LOW | BATTERY_FLAG_CRITICAL;
    else if (capacity < 33)
        flag = BATTERY_FLAG_LOW;
    if (charging)
        flag |= BATTERY_FLAG_CHARGING;
    return flag;
}

} // namespace

double GetFreeDiskSpace(const CString& folder)
{
    const std::string path = folder.IsEmpty() ? std::string(".") : win::ToSystemPath(folder);
    struct statvfs info{};
    if (statvfs(path.c_str(), &info) != 0)
        return 0;
    // f_bavail leaves out blocks reserved for root, and f_frsize is its unit. Converting before
    // the product avoids integer overflow.
    return static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize);
}

CString GetUserLogonName()
{
    const passwd* user = getpwuid(getuid());
    return user != nullptr ? CString(user->pw_name) : CString();
}

bool GetProcessResourceCounts(DWORD& gdiObjects, DWORD& handles)
{
    gdiObjects = 0;
    handles = 0;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return false;
    DWORD count = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(folder);
    // With descriptors 0, 1 and 2 open, the listing adds its own, so 4 entries are counted and 3
    // reported.
    handles = count > 0 ? count - 1 : 0; // not the descriptor of the listing itself
    return gdiObjects != 0;
}

bool QueryServiceRunning(const CString& serviceName, bool& running)
{
    const char* systemctl = access("/usr/bin/systemctl", X_OK) == 0 ? "/usr/bin/systemctl"
                            : access("/bin/systemctl", X_OK) == 0 ? "/bin/systemctl"
                                                                   : nullptr;
    if (systemctl == nullptr || serviceName.IsEmpty())
        return false;
    vyk::kernel::ProcessStartup startup;
    // The "--" ends the options, so a service name starting with a hyphen is still read as a unit.
    startup.arguments = {systemctl, "is-active", "--quiet", "--", serviceName.Str()};
    startup.environment = vyk::kernel::CurrentEnvironment();
    startup.endWithParent = true;
    vyk::kernel::ProcessInformation child;
    if (!vyk::kernel::CreateChildProcess(startup, child))
        return false;
    // Starting at 1 makes a timed-out child end in the "could not tell" branch below.
    DWORD exitCode = 1;
    if (vyk::kernel::WaitForSingleObject(child.process, 5000) != WAIT_OBJECT_0)
        vyk::kernel::TerminateProcess(child.process, 1);
    else
        vyk::kernel::GetExitCodeProcess(child.process, &exitCode);
    vyk::kernel::CloseHandle(child.process);
    // 0 active, 3 inactive; anything else means systemd could not tell.
    if (exitCode != 0 && exitCode != 3)
        return false;
    running = exitCode == 0;
    return true;
}

bool GetPowerStatus(BYTE& acLineStatus, BYTE& batteryFlag)
{
    return GetPowerStatus(acLineStatus, batteryFlag, "/sys/class/power_supply");
}

bool GetPowerStatus(BYTE& acLineStatus, BYTE& batteryFlag, const char* supplyFolder)
{
    acLineStatus = AC_LINE_UNKNOWN;
    batteryFlag = BATTERY_FLAG_UNKNOWN;
    DIR* folder = opendir(supplyFolder);
    if (folder == nullptr)
        return false;
    bool sawBattery = false;
    bool sawMains = false;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string supply = std::string(supplyFolder) + "/" + entry->d_name;
        const std::string type = ReadFirstLine(supply + "/type");
        if (type == "Mains") {
            const std::string online = ReadFirstLine(supply + "/online");
            // One supply that is online decides the state, whatever the order of the entries; a
            // later "0" does not undo it.
            if (online == "1")
                acLineStatus = AC_LINE_ONLINE;
            else if (online == "0" && acLineStatus != AC_LINE_ONLINE)
                acLineStatus = AC_LINE_OFFLINE;
            sawMains = true;
        } else if (type == "Battery" && !sawBattery) {
            const std::string capacity = ReadFirstLine(supply + "/capacity");
            if (!capacity.empty()) {
                batteryFlag = BatteryFlagOf(std::atoi(capacity.c_str()),
                                            ReadFirstLine(supply + "/status") == "Charging");
                // Set only after a capacity was read, so a battery without one leaves the place to
                // the next.
                sawBattery = true;
            }
        }
    }
    closedir(folder);
    if (!sawBattery && sawMains)
        batteryFlag = BATTERY_FLAG_NO_BATTERY;
    // The result speaks for the AC line alone; batteryFlag may be filled even when this is false.
    return acLineStatus != AC_LINE_UNKNOWN;
}

bool IsInStringArray(const CString& text, const CStringArray& array)
{
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        if (array[i] == text)
            return true;
    }
    return false;
}
